// Before a capture the editor leaves the screen, and says so only once it has; web-page
// captures of the editor run one at a time and end with their capturer's sheet.
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/WebCapture/WebPageCaptureSheet.h"
#include "Common/WebCapture/WebPageCapturer.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Display/WindowServer.h"
#include "QuorbitEditor/App/CaptureUIController.h"
#include "QuorbitEditor/Shell/EditorURLRouter.h"

#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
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

// Whether the capturer has been deleted; it goes as a deferred delete, which the event loop
// of a test without exec() runs only when asked.
bool gone(const QPointer<WebPageCapturer>& capturer) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return capturer.isNull();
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

// The editor's window is left to the file the capture opens; every other window hidden for
// the capture comes back (a Preferences window too, open with or without the editor's), and a
// minimised window is never touched.
TEST(CaptureLink, AFinishedCaptureThatOpensTheEditorLeavesTheWindowsToTheOpenedFile) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QLatin1String(keySharedPref_HideDuringCapture));
    bool windowVisible = true;
    QWidget window;
    window.resize(200, 100);
    QWidget preferences;
    preferences.setWindowTitle("Preferences stand-in");
    preferences.resize(200, 100);
    CaptureUIController::Delegate delegate;
    delegate.isEditorWindowVisible = [&] { return windowVisible && window.isVisible(); };
    delegate.editorWindow = [&window]() -> QWidget* { return &window; };
    CaptureUIController link(delegate);
    struct Row {
        const char* name;
        bool edit;
        bool editorOpen;
        bool shownAfter;
    };
    for (const Row row : {Row{"edit", true, true, false}, Row{"no edit", false, true, true},
                          Row{"edit, Preferences alone", true, false, false},
                          Row{"no edit, Preferences alone", false, false, false}}) {
        SCOPED_TRACE(row.name);
        if (row.editorOpen)
            window.show();
        preferences.show();
        windowVisible = row.editorOpen;
        link.willStartCaptureForType(1);
        windowVisible = window.isVisible();
        ASSERT_FALSE(windowVisible);
        ASSERT_FALSE(preferences.isVisible());
        link.captureFinishedShouldEdit(row.edit);
        EXPECT_EQ(window.isVisible(), row.shownAfter);
        EXPECT_TRUE(preferences.isVisible()) << "the Preferences window did not come back";
        window.hide();
        preferences.hide();
    }

    // Minimised, it stays so: neither hidden for the capture nor shown after it.
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil(mappedWindowOfThisProcess));
    window.showMinimized();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isMinimized(); }));
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit" : "no edit");
        windowVisible = true;
        link.willStartCaptureForType(1);
        EXPECT_TRUE(window.isMinimized());
        link.captureFinishedShouldEdit(edit);
        EXPECT_TRUE(window.isMinimized());
    }
    window.hide();
}

// A window that would come on the screen while a capture is under way (a capture opened late,
// a file handed over) stays off it until the capture ends: the selection's window list never
// holds a window the screen image does not show. Before and after a capture nothing waits.
TEST(CaptureLink, AWindowShownDuringACaptureComesOnlyAtItsEnd) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    VistrelSharedUserDefaults::initializeSharedPrefs();
    shared.setBool(true, QLatin1String(keySharedPref_HideDuringCapture));
    QWidget window;
    window.setWindowTitle("Editor stand-in");
    window.resize(300, 200);
    CaptureUIController::Delegate delegate;
    delegate.isEditorWindowVisible = [&window] { return window.isVisible(); };
    CaptureUIController link(delegate);
    const struct Case {
        const char* name;
        std::function<void(CaptureUIController&)> end;
    } cases[] = {
        {"cancelled", [](CaptureUIController& c) { c.captureCanceled(); }},
        {"finished without the editor",
         [](CaptureUIController& c) { c.captureFinishedShouldEdit(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(link.keepBackDuringCapture(&window)) << "no capture, no wait";
        link.willStartCaptureForType(1);
        ASSERT_TRUE(link.keepBackDuringCapture(&window));
        EXPECT_FALSE(window.isVisible());
        QCoreApplication::processEvents();
        EXPECT_FALSE(mappedWindowOfThisProcess()) << "mapped during the capture";
        c.end(link);
        EXPECT_TRUE(window.isVisible()) << "the window never came";
        ASSERT_TRUE(TestSupport::waitUntil(mappedWindowOfThisProcess));
        EXPECT_FALSE(link.keepBackDuringCapture(&window));
        window.hide();
        ASSERT_TRUE(TestSupport::waitUntil([] { return !mappedWindowOfThisProcess(); }));
    }
}

// The paths that only end with the sheet: a failure shows the capturer's text until its
// button is pressed and frees the editor for the next capture at once; that press must not
// end a capture started meanwhile; a request while one runs starts nothing; Cancel ends it.
TEST(CaptureLink, WebPageCapturesRunOneAtATimeAndEndWithTheirSheet) {
    TestSupport::LocalHttpServer server;
    TestSupport::LocalHttpServer::Response held;
    held.body = "<html><body>held</body></html>";
    held.kind = TestSupport::LocalHttpServer::Response::Kind::Held;
    server.route("/held.html", held);
    server.route("/later.html", {"<html></html>"});
    QWidget window;
    window.setWindowTitle("Editor stand-in");
    window.resize(400, 300);
    window.show();
    int opened = 0;
    CaptureUIController::Delegate delegate;
    delegate.editorWindow = [&window]() -> QWidget* { return &window; };
    delegate.openImageCapture = [&opened](const VistrelImageCapture&) { ++opened; };
    CaptureUIController link(delegate);
    // As the address router asks (text) and as a drop on the canvas asks (an address).
    const auto start = [](const QVariant& address) {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(EditorURLRouter::kWebPageCaptureStartNotification), nullptr,
            {{QString::fromLatin1(EditorURLRouter::kWebPageCaptureURLKey), address}});
    };

    // A page the capture may not load fails; the capturer's sheet says so.
    start(QStringLiteral("ftp://127.0.0.1/page.html"));
    QPointer<WebPageCapturer> failed = link.webPageCapturer();
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return link.webPageCapturer() == nullptr; }));
    ASSERT_NE(failed, nullptr) << "the failed capture's sheet stays until it is read";
    WebPageCaptureSheet* failure = failed->progressSheet();
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isShown());
    EXPECT_EQ(failure->messageText(), "The web page capture failed unexpectedly");

    // The next capture starts while that sheet still shows.
    start(server.url("/held.html"));
    ASSERT_NE(link.webPageCapturer(), nullptr);
    EXPECT_EQ(link.webPageCapturer()->URL(), server.url("/held.html"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.requestCount("/held.html") == 1; }));
    failure->button()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gone(failed); }));
    ASSERT_NE(link.webPageCapturer(), nullptr) << "reading the failure ended the running capture";
    EXPECT_EQ(link.webPageCapturer()->URL(), server.url("/held.html"));

    // Another address while it runs is dropped, not queued.
    start(server.url("/later.html").toString());
    EXPECT_EQ(link.webPageCapturer()->URL(), server.url("/held.html"));

    // Cancel ends the running capture and opens nothing.
    QPointer<WebPageCapturer> running = link.webPageCapturer();
    running->progressSheet()->button()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return link.webPageCapturer() == nullptr; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gone(running); }));
    server.release("/held.html");
    EXPECT_EQ(server.requestCount("/later.html"), 0);
    EXPECT_EQ(opened, 0);
}
