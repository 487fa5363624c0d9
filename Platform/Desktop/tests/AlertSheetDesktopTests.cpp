// A sheet as its user meets it under a window manager: it keeps the keyboard while another
// window of the window it sits on is brought forward (a status window opened by the same
// action), so Return still answers it.
#include "Platform/Desktop/Alert.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;
using Platform::Alert;

namespace {

// Counts the activations a window receives.
class ActivationCounter : public QObject {
public:
    explicit ActivationCounter(QWidget* window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};

quint32 focusedWindow() {
    return TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
        .trimmed()
        .toUInt();
}

} // namespace

TEST(AlertSheetDesktop, KeepsTheKeyboardWhenAnotherWindowOfItsWindowIsBroughtForward) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Sheet Owner"));
    window.resize(640, 420);
    window.show();
    window.activateWindow();
    // On a loaded machine the window manager may map the window before it takes it for a new
    // one to focus; it is then brought forward as a person would, which is not what is tested.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            if (QApplication::activeWindow() == &window)
                return true;
            TestSupport::runTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("windowactivate"),
                                  QString::number(static_cast<quint32>(window.winId()))});
            return TestSupport::waitUntil([&] { return QApplication::activeWindow() == &window; },
                                          2s);
        },
        40s));

    Alert alert;
    alert.messageText = QStringLiteral("Internal Error");
    alert.informativeText = QStringLiteral("The share could not start.");
    std::optional<int> answer;
    alert.beginSheet(&window, [&](int response, bool) { answer = response; });
    QMessageBox* sheet = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(shown); box && box->isVisible())
                    sheet = box;
            return sheet && QApplication::activeWindow() == sheet;
        },
        20s));

    // Another window of the sheet's window comes forward; the sheet keeps it from taking input.
    ActivationCounter ownerActivations(&window);
    QWidget other(&window, Qt::Dialog);
    other.setWindowTitle(QStringLiteral("Status"));
    other.resize(300, 160);
    other.show();
    other.raise();
    other.activateWindow();
    const quint32 otherId = static_cast<quint32>(other.winId());
    // The focus has gone to it, or on to the window under the sheet.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return ownerActivations.count > 0 || focusedWindow() == otherId; }, 20s));

    // A person presses Return (again, if the first came while the focus still moved).
    const bool answered = TestSupport::waitUntil(
        [&] {
            TestSupport::runTool(QStringLiteral("xdotool"),
                                 {QStringLiteral("key"), QStringLiteral("Return")});
            return TestSupport::waitUntil([&] { return answer.has_value(); }, 2s);
        },
        20s);
    EXPECT_TRUE(answered) << "the sheet took no key; the active window is "
                          << (QApplication::activeWindow()
                                  ? QApplication::activeWindow()->windowTitle().toStdString()
                                  : std::string("none"));
    EXPECT_EQ(answer, std::optional<int>(Alert::kFirstButtonReturn));
    if (!answered && sheet)
        sheet->close();
}
