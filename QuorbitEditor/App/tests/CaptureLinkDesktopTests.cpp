// Before a capture the editor leaves the screen, and says so only once it has.
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Display/WindowServer.h"
#include "QuorbitEditor/App/CaptureUIController.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

bool mappedWindowOfThisProcess() {
    auto display = Platform::Display::WindowServer::current();
    if (!display)
        return false;
    for (const auto& window : display->windowList())
        if (window.pid == QCoreApplication::applicationPid())
            return true;
    return false;
}

} // namespace

TEST(CaptureLink, WillStartCaptureReturnsOnlyOnceTheWindowsAreOffTheScreen) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    bool windowVisible = false;
    CaptureUIController::Delegate delegate;
    delegate.isEditorWindowVisible = [&windowVisible] { return windowVisible; };
    CaptureUIController link(delegate);
    QWidget window;
    window.setWindowTitle("Editor stand-in");
    window.resize(400, 300);

    for (const bool hide : {true, false}) {
        SCOPED_TRACE(hide ? "hideVistrelForCapture on" : "off");
        shared.setBool(hide, QLatin1String(keySharedPref_HideDuringCapture));
        window.show();
        ASSERT_TRUE(TestSupport::waitUntil(mappedWindowOfThisProcess));
        windowVisible = true;
        link.willStartCaptureForType(1);
        // No waiting here: the answer itself comes after the unmapping.
        EXPECT_EQ(mappedWindowOfThisProcess(), !hide);
        EXPECT_TRUE(link.wasEditorVisibleBeforeCapture());
        // A cancelled capture brings back what was visible before it.
        link.captureCanceled();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(link.wasEditorVisibleBeforeCapture());
        ASSERT_TRUE(TestSupport::waitUntil(mappedWindowOfThisProcess));
        window.hide();
        ASSERT_TRUE(TestSupport::waitUntil([] { return !mappedWindowOfThisProcess(); }));
    }
}

TEST(CaptureLink, AFinishedCaptureThatOpensTheEditorLeavesTheWindowsToTheOpenedFile) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QLatin1String(keySharedPref_HideDuringCapture));
    bool windowVisible = true;
    CaptureUIController::Delegate delegate;
    delegate.isEditorWindowVisible = [&windowVisible] { return windowVisible; };
    CaptureUIController link(delegate);
    QWidget window;
    window.resize(200, 100);
    struct Row {
        bool edit;
        bool shownAfter;
    };
    for (const Row row : {Row{true, false}, Row{false, true}}) {
        SCOPED_TRACE(row.edit ? "edit" : "no edit");
        window.show();
        windowVisible = true;
        link.willStartCaptureForType(1);
        windowVisible = window.isVisible();
        ASSERT_FALSE(windowVisible);
        link.captureFinishedShouldEdit(row.edit);
        EXPECT_EQ(window.isVisible(), row.shownAfter);
        window.hide();
    }
}
