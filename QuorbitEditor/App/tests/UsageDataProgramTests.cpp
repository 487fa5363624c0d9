// The usage-data question and the usage counts as a person meets them in the built editor on
// the test desktop: the first start asks, the answer is kept and not asked again, and what a
// person does in the editor is counted on disk while they allow it.
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace EditorDesktop;

namespace {

// The question's window title.
const QString kQuestion = QStringLiteral("Usage Data");

struct AsksForUsageData {
    AsksForUsageData() {
        EditorProcess::asksForUsageData = true;
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.removeObjectForKey(QString::fromLatin1(EditorAppDelegate::kAskedToSendUsageDataKey));
        editor.synchronize();
    }
    ~AsksForUsageData() { EditorProcess::asksForUsageData = false; }
};

bool sharedBool(const char* key) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.synchronize();
    return shared.boolForKey(QString::fromLatin1(key));
}

void setSharedBool(const char* key, bool value) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(value, QString::fromLatin1(key));
    shared.synchronize();
}

} // namespace

TEST(UsageDataProgram, TheFirstStartAsksOnceAndTheAnswerIsKeptAcrossARestart) {
    struct Case {
        const char* what;
        const char* key; // pressed in the question
        bool send;
    } cases[] = {
        {"Send, the default button", "Return", true},
        {"the window closed by Escape, a refusal", "Escape", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsksForUsageData fresh;
        // The store says the opposite before, so the answer is what changes it.
        setSharedBool("sendTallyfinchData", !c.send);
        setSharedBool("sendCrashReports", !c.send);
        {
            EditorProcess editor({}, false, true);
            const quint32 question = waitForWindowNamed(editor.pid(), kQuestion);
            ASSERT_NE(question, 0u) << editor.log().toStdString();
            // Asked before the editor's window shows: it waits on the answer.
            EXPECT_EQ(visibleWindows(editor.pid()).size(), 1);
            if (c.send) {
                const QImage shot = screenshotOf(question);
                QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
                shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/usage-data-question.png"));
            }
            // A key lost before the window took focus is pressed again.
            EXPECT_TRUE(waitFor([&] {
                TestSupport::runTool("xdotool",
                                     {"windowactivate", "--sync", QString::number(question)});
                TestSupport::runTool("xdotool", {"key", c.key});
                return TestSupport::waitUntil(
                    [&] { return windowNamed(editor.pid(), kQuestion) == 0; },
                    std::chrono::seconds(2));
            }));
            const quint32 window = waitForMainWindow(editor.pid());
            ASSERT_NE(window, 0u) << editor.log().toStdString();
            EXPECT_EQ(sharedBool("sendTallyfinchData"), c.send);
            EXPECT_EQ(sharedBool("sendCrashReports"), c.send);
            ASSERT_TRUE(editor.quit(window)) << editor.log().toStdString();
        }
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        EXPECT_TRUE(editorDefaults.boolForKey(
            QString::fromLatin1(EditorAppDelegate::kAskedToSendUsageDataKey)));

        // The next start asks nothing and keeps the answer.
        EditorProcess again({}, false, true);
        const quint32 window = waitForMainWindow(again.pid());
        ASSERT_NE(window, 0u) << again.log().toStdString();
        EXPECT_EQ(windowNamed(again.pid(), kQuestion), 0u);
        EXPECT_EQ(sharedBool("sendTallyfinchData"), c.send);
        ASSERT_TRUE(again.quit(window)) << again.log().toStdString();
        // Each run is counted while usage data is allowed, and only then.
        EXPECT_EQ(UsageCounts().countFor(QStringLiteral("Environment"),
                                         QStringLiteral("Vistrel Run Count")),
                  c.send ? 2 : 0);
        QFile::remove(UsageCounts::defaultPath());
    }
}

TEST(UsageDataProgram, ACropARotateAndAHelpRequestAPersonMakesRaiseTheirCountsOnDisk) {
    setSharedBool("sendTallyfinchData", true);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("Counted.vistproj"));
    ASSERT_EQ(writePlainProject(picture, QSize(320, 200), Qt::darkCyan), QString());
    // The desktop's opener, first on the path of the editor started below: it notes what help
    // it was given and opens nothing.
    TestSupport::TemporaryFolder tools;
    const QString opened = tools.file(QStringLiteral("opened"));
    QDir().mkpath(tools.file(QStringLiteral("bin")));
    const QString opener = tools.file(QStringLiteral("bin/xdg-open"));
    TestSupport::writeFile(
        opener, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toLocal8Bit());
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.file(QStringLiteral("bin")).toLocal8Bit() + ':' + path);
    QFile::remove(UsageCounts::defaultPath());
    const UsageCounts counts;
    const auto counted = [&](const char* category, const char* event) {
        return counts.countFor(QString::fromLatin1(category), QString::fromLatin1(event));
    };
    EditorProcess editor({picture}, false, true);
    qputenv("PATH", path);
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Counted"));
    ASSERT_NE(window, 0u) << editor.log().toStdString();
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return counted("Environment", "Vistrel Run Count") == 1; },
                               std::chrono::seconds(20)));

    // Each as a person does it: the menu item, and the sheet's OK where it opens one.
    struct Step {
        const char* what;
        const char* menu;
        const char* menuItem;
        const char* confirm; // a key for the sheet it opens, or none
        const char* category;
        const char* event;
    } steps[] = {
        {"Image > Crop to Canvas", "Image", "Crop to Canvas", nullptr, "Editor", "Crop Used"},
        {"Image > Rotate..., then OK", "Image", "Rotate...", "Return", "Editor", "Rotate Used"},
        {"Image > Crop to Canvas again", "Image", "Crop to Canvas", nullptr, "Editor", "Crop Used"},
        {"Help > Vistrel Help", "Help", "Vistrel Help", nullptr, "Environment", "Help Used"},
    };
    QHash<QString, qint64> expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const qint64 before = counted(step.category, step.event);
        ASSERT_TRUE(
            chooseFromEditorMenu(editor.pid(), window, step.menu, step.menuItem, MenuEnd::kTop))
            << editor.log().toStdString();
        if (step.confirm) {
            // The sheet's OK, pressed again until the sheet has taken it.
            EXPECT_TRUE(waitFor([&] {
                if (counted(step.category, step.event) > before)
                    return true;
                TestSupport::runTool("xdotool", {"key", step.confirm});
                return TestSupport::waitUntil(
                    [&] { return counted(step.category, step.event) > before; },
                    std::chrono::seconds(2));
            }));
        }
        EXPECT_TRUE(
            TestSupport::waitUntil([&] { return counted(step.category, step.event) == before + 1; },
                                   std::chrono::seconds(20)))
            << counted(step.category, step.event) << " after " << before << "\n"
            << editor.log().toStdString();
        ++expected[QStringLiteral("%1 / %2").arg(QLatin1String(step.category),
                                                 QLatin1String(step.event))];
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(counts.countFor(it.key().section(QStringLiteral(" / "), 0, 0),
                                  it.key().section(QStringLiteral(" / "), 1)),
                  it.value())
            << it.key().toStdString();
    // The help went to the desktop's opener, and only there.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(opened).size() > 0; },
                                       std::chrono::seconds(20)));
    // Saved, so that the quit asks nothing.
    EXPECT_TRUE(waitFor([&] {
        return saveAndWaitForWrite([&] { keyTo(window, QStringLiteral("ctrl+s")); }, picture);
    }));
    ASSERT_TRUE(editor.quit(window)) << editor.log().toStdString();
}
