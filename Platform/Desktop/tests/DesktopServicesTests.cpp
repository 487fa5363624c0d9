/*
 * Tests the desktop layer's alerts, screen coordinates and process handling. Alerts are answered
 * once by a script without a window and once by clicks on a real message box; the script is shared
 * state and has to be emptied in between. Coordinates are checked with fixed rectangles first and
 * then against the first real screen. The workspace test launches copies of system programs from a
 * temporary folder, finds them by path and ends them, one willingly and one by force.
 */
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/DesktopWorkspace.h"
#include "Platform/Desktop/Screens.h"
#include "TestSupport/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Both alert tests depend on there being three buttons: the script checks the count, and the sheet
// test walks indexes 0 to 2 and finds each button by its text.
Alert quitAlert() {
    Alert alert;
    alert.messageText = QStringLiteral("Sharing in Progress");
    alert.informativeText = QStringLiteral("Quit anyway?");
    alert.buttons = {QStringLiteral("Quit"), QStringLiteral("Cancel"), QStringLiteral("Help")};
    alert.showsSuppressionButton = true;
    return alert;
}

} // namespace

TEST(Alert, TestModeRecordsAndAnswersFromTheScript) {
    // Earlier records are dropped so that the count of two below covers just the modal run and the
    // sheet of this test.
    Alert::clearRecordedAlerts();
    Alert::setTestScript([](const Alert& a) {
        // The 0 is a value the expectations reject, so an alert that reached the script without
        // its buttons would fail the test.
        return Alert::Answer{a.buttons.size() == 3 ? Alert::kThirdButtonReturn : 0, true};
    });
    Alert alert = quitAlert();
    EXPECT_EQ(alert.runModal(), 1002);
    EXPECT_TRUE(alert.suppressed);
    std::optional<int> sheetResponse;
    alert.beginSheet(nullptr, [&](int response, bool) { sheetResponse = response; });
    // Read straight after beginSheet without waiting, so a scripted answer has to arrive before
    // that call returns.
    EXPECT_EQ(sheetResponse, 1002);
    ASSERT_EQ(Alert::recordedAlerts().size(), 2);
    EXPECT_EQ(Alert::recordedAlerts().front().messageText, QStringLiteral("Sharing in Progress"));
    EXPECT_EQ(Alert::recordedAlerts().front().buttons, quitAlert().buttons);
    // The script is static and would outlast this test; the next one needs a real message box.
    Alert::setTestScript({});
}

// Each pass clicks another button of a fresh sheet and expects the first code plus the index, so
// index 1 gives 1001. The suppression box is ticked in that pass only, which shows that its state
// is reported separately from the button.
TEST(Alert, RealSheetAnswersWithThePlatformCodes) {
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        std::optional<std::pair<int, bool>> answer;
        Alert alert = quitAlert();
        alert.beginSheet(nullptr, [&](int response, bool suppressed) {
            answer = std::make_pair(response, suppressed);
        });
        QMessageBox* box = nullptr;
        // beginSheet hands back no box, so it is looked up among the visible top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<QMessageBox*>(widget);
                candidate && candidate->isVisible())
                box = candidate;
        }
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("Sharing in Progress"));
        box->checkBox()->setChecked(index == 1);
        QAbstractButton* target = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // Matched by text, because the order in which a message box returns its buttons need
            // not be the order in which they were added.
            if (button->text() == alert.buttons[index])
                target = button;
        }
        ASSERT_TRUE(target);
        target->click();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(answer->first, Alert::kFirstButtonReturn + index);
        EXPECT_EQ(answer->second, index == 1);
    }
}

TEST(Screens, ConvertsBetweenQtAndYUpCoordinatesInOnePlace) {
    struct Case {
        QRectF qt;
        QRectF yUp;
    } cases[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {{100, 0, 50, 40}, {100, 1040, 50, 40}},
        {{10, 1040, 20, 40}, {10, 0, 20, 40}},
        {{1920, -200, 800, 600}, {1920, 680, 800, 600}}, // a second screen above the first's top
    };
    for (const Case& c : cases) {
        // The new y is the height minus the old y minus the rectangle's own height: 1080 - 0 - 40
        // = 1040, and 1080 - (-200) - 600 = 680 for the upper screen. The same sum undoes itself,
        // 1080 - 680 - 600 = -200, so one function serves both directions.
        EXPECT_EQ(Screens::flip(c.qt, 1080), c.yUp);
        EXPECT_EQ(Screens::flip(c.yUp, 1080), c.qt);
    }
    // A point has no height to subtract, so y 0 becomes 1080.
    EXPECT_EQ(Screens::flip(QPointF(5, 0), 1080), QPointF(5, 1080));

    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_FALSE(screens.isEmpty());
    const ScreenInfo first = Screens::main();
    // The first screen's bottom-left corner is the origin.
    EXPECT_EQ(first.frame.topLeft(), QPointF(0, 0));
    EXPECT_EQ(first.frame.size(), QSizeF(QGuiApplication::screens().constFirst()->size()));
    EXPECT_GT(first.backingScale, 0);
    EXPECT_EQ(first.id, Screens::stableId(first.name));
    EXPECT_NE(Screens::stableId(QStringLiteral("DP-1")), Screens::stableId(QStringLiteral("DP-2")));
    // Pins the exact id for a name, so a changed hash is noticed even when different names still
    // get different ids.
    EXPECT_EQ(Screens::stableId(QStringLiteral("DP-1")), 0x1dbad777u);
}

TEST(Workspace, FindsAndEndsOnlyOurOwnProcesses) {
    TestSupport::TemporaryFolder bundle;
    QDir().mkpath(bundle.file(QStringLiteral("libexec")));
    // A private copy gives the process a path that no other running program has, so a search by
    // path cannot pick up an unrelated sleep.
    const QString helper = bundle.file(QStringLiteral("libexec/VistrelRecorder2019"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), helper));
    QFile::setPermissions(helper, QFile::permissions(helper) | QFileDevice::ExeOwner);

    DesktopWorkspace workspace;
    Error error;
    // Thirty seconds outlasts the checks on this process, yet lets it end by itself if the test
    // stops early.
    const std::optional<qint64> pid = workspace.launch(helper, {QStringLiteral("30")}, &error);
    ASSERT_TRUE(pid) << error.description().toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return workspace.runningProcesses({bundle.path()}).contains(RunningProcess{*pid, helper});
    }));
    EXPECT_TRUE(workspace.runningProcesses({QStringLiteral("/nonexistent")}).isEmpty());

    // A process id whose program is not the expected one is left alone.
    EXPECT_FALSE(workspace.endProcess(*pid, QStringLiteral("/bin/sh"), 100ms, &error));
    // Process 1 does not run the helper, so this is refused as well.
    EXPECT_FALSE(workspace.endProcess(1, helper, 100ms, &error));
    // sleep does not handle the request to terminate, so it ends well within the grace time.
    EXPECT_TRUE(workspace.endProcess(*pid, helper, 2000ms, &error));
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return workspace.runningProcesses({helper}).isEmpty(); }, 5s));

    EXPECT_FALSE(workspace.launch(bundle.file(QStringLiteral("missing")), {}, &error));

    // One that ignores the request to end is killed after the grace time, through the same
    // process descriptor, so the signal cannot reach a later process that took its id.
    const QString stubborn = bundle.file(QStringLiteral("libexec/VistrelScriptExecutor"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), stubborn));
    QFile::setPermissions(stubborn, QFile::permissions(stubborn) | QFileDevice::ExeOwner);
    // An ignored TERM is inherited by the sleeps the shell starts, so the loop carries on until
    // the shell is killed.
    const std::optional<qint64> ignoring = workspace.launch(
        stubborn,
        {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 0.1; done")},
        &error);
    ASSERT_TRUE(ignoring) << error.description().toStdString();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !workspace.runningProcesses({stubborn}).isEmpty(); }));
    // The condition is never true, so this is a plain pause of 300 ms and its result is ignored.
    // Without it the request to end could arrive before the trap is set, and the kill after the
    // grace time would go untested.
    TestSupport::waitUntil([] { return false; }, 300ms); // the trap is in place
    EXPECT_TRUE(workspace.endProcess(*ignoring, stubborn, 300ms, &error));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return workspace.runningProcesses({stubborn}).isEmpty(); }, 5s));
}
