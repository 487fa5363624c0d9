// The web-page capture window with its capturer against a page served on the loopback.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Common/WebCapture/WebPageCapturer.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Pasteboard.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/HelperCaptureActions.h"
#include "VistrelCapHelper/HelperSurfaces.h"
#include "VistrelCapHelper/WebPageCaptureWindowController.h"
#include "VistrelCapHelper/tests/FakeCaptureActions.h"
#include "VistrelCapHelper/tests/ListedDeviceSource.h"
#include "VistrelCapHelper/tests/RecordingExecutorDelegate.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The surfaces offer no device of the machine's.
std::shared_ptr<DeviceSource> noDevices() {
    // With two empty lists and no monitor, what a test sees does not depend on the microphones and
    // cameras of the machine it runs on.
    return std::make_shared<ListedDeviceSource>(QList<CaptureDevice>{}, QList<CaptureDevice>{},
                                                false);
}

const QString kFinished = QString::fromLatin1(WebPageCapturer::kFinishedNotification);
const QString kCancelled = QString::fromLatin1(WebPageCapturer::kCancelledNotification);

// The capturer's outcomes as they are posted.
class Posted {
public:
    Posted() {
        // All three outcomes are heard, so a failed capture ends a wait for any outcome at once
        // and then shows up in the comparison of names. The callbacks keep this object's address,
        // so it has to stay where it was made.
        for (const QString& name :
             {kFinished, kCancelled, QString::fromLatin1(WebPageCapturer::kFailedNotification)})
            m_tokens.push_back(Platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const Platform::Notification& n) {
                    names << n.name;
                    userInfo << n.userInfo;
                }));
    }
    // Both lists grow together in the callback: the entry at one index in each belongs to the same
    // notification.
    QStringList names;
    QList<QVariantMap> userInfo;

private:
    // Declared last and so destroyed first, before the lists the callbacks write to.
    std::vector<Platform::ObserverToken> m_tokens;
};

// What the executor tells the helper server (and through it the editor) of the capture.
struct EditorSide : HelperTest::RecordingExecutorDelegate {
    // The executor is shared by the whole process, so one EditorSide at a time. The destructor
    // takes the delegate back while the base with its recorded calls still exists.
    EditorSide() { CaptureProfileExecutor::sharedExecutor().setDelegate(this); }
    ~EditorSide() override { CaptureProfileExecutor::sharedExecutor().setDelegate(nullptr); }
};

// The window the surfaces made through the web-page capture plug-in.
WebPageCaptureWindowController* windowOf(const HelperSurfaces& surfaces) {
    // Null when the surfaces hold no window, which the tests read as "not opened", and also when
    // the window is of another class.
    return dynamic_cast<WebPageCaptureWindowController*>(surfaces.webPageCaptureWindow());
}

} // namespace

TEST(WebPageCaptureWindow, AnAddressWithoutASchemeGetsHttpAndBlanksStartNothing) {
    const struct {
        const char* typed;
        const char* captured;
    } cases[] = {
        {"example.com", "http://example.com"},
        {"www.example.com/a?b=1", "http://www.example.com/a?b=1"},
        {"HTTPS://example.com", "HTTPS://example.com"},
        {"Http://example.com", "Http://example.com"},
        // Begins with the letters of "http": taken as it is.
        {"httpbin.org", "httpbin.org"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebPageCaptureWindowController::validateString(QString::fromLatin1(c.typed)),
                  QString::fromLatin1(c.captured));

    WebPageCaptureWindowController window;
    window.showWindow();
    for (const char* blank : {"", "   ", "\t \n"}) {
        window.updateTextField(QString::fromLatin1(blank));
        EXPECT_FALSE(window.linkIsScrollable());
        // Qt ignores click() on a disabled button, so this holds whether the window disables the
        // button or refuses the text. The same window serves all the blanks, so a capturer left by
        // an earlier one would be seen too.
        window.captureButton()->click();
        EXPECT_EQ(window.webPageCapturer(), nullptr) << "blanks start nothing";
    }
}

TEST(WebPageCaptureWindow, ThePasteKeyIsTheWindowsOwnAndLivesOnlyWhileItIsOpen) {
    WebPageCaptureWindowController window;
    EXPECT_TRUE(window.pasteKey().isEmpty());
    window.showWindow();
    // The stored Command+V of the web-page paste mode, as Ctrl+V of this window alone.
    EXPECT_EQ(window.pasteKey(), QKeySequence(Qt::CTRL | Qt::Key_V));
    EXPECT_FALSE(HotkeyManager::keyComboForCaptureMode(6).has_value()) << "never a global grab";

    // Asserted, because otherwise the paste would read whatever the pasteboard held before. Of the
    // two lines only the first may reach the field, and it stays without a scheme there.
    ASSERT_TRUE(Platform::Pasteboard::general().writeString(
        QStringLiteral("example.org/page\nsecond line")));
    window.pasteAddress();
    EXPECT_EQ(window.urlField()->text(), "example.org/page");

    window.closeController();
    EXPECT_TRUE(window.pasteKey().isEmpty());
    EXPECT_FALSE(window.isVisible());
}

TEST(WebPageCaptureWindow, APageFromALocalServerIsCapturedAndTheWindowCloses) {
    TestSupport::LocalHttpServer server;
    // Without a margin the pixel at (10, 10) is plain background, and the block of 1200 pixels
    // sets the least height the picture must have.
    server.route("/page.html",
                 {QByteArray("<!DOCTYPE html><html><body style='margin:0;background:#00ff00'>"
                             "<div style='height:1200px'></div></body></html>")});
    // The observers and the delegate stand before the surfaces, so they miss no early call, and
    // being destroyed in reverse order they outlive them.
    Posted posted;
    EditorSide editor;
    HelperSurfaces surfaces(noDevices());
    surfaces.applicationDidFinishLaunching();
    surfaces.showWebPageCaptureHUD();
    // Compared without a wait: the delegate must have been told by the time the call that shows
    // the window returns.
    EXPECT_EQ(editor.calls, QStringList{"willStartCaptureForType: 1 selection 6"})
        << "before the window";
    WebPageCaptureWindowController* window = windowOf(surfaces);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    // Typed without its scheme.
    const QString address =
        server.url("/page.html").toString().mid(QStringLiteral("http://").size());
    window->updateTextField(address);
    window->captureButton()->click();
    ASSERT_NE(window->webPageCapturer(), nullptr);
    // Waits for whichever outcome comes first; the exact comparison after it then rejects a
    // failure, a cancel or a second notification already posted.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !posted.names.isEmpty(); }, 30s));
    ASSERT_EQ(posted.names, QStringList{kFinished});
    EXPECT_EQ(posted.userInfo.first().value(QString::fromLatin1(WebPageCapturer::kURLKey)).toUrl(),
              server.url("/page.html"));
    const auto image = posted.userInfo.first()
                           .value(QString::fromLatin1(WebPageCapturer::kImageKey))
                           .value<Platform::Bitmap>()
                           .image();
    EXPECT_GE(image.height(), 1200);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 255, 0));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !window->isVisible(); }, 2s));

    // Handed off as a capture archive in the pending-captures folder.
    const QStringList pending = QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                                    .entryList({"*.vistrelimagecapture"}, QDir::Files);
    // Exactly one, so the folder must hold no archive from elsewhere when the test starts.
    ASSERT_EQ(pending.size(), 1);
    QFile file(QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).filePath(pending.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Platform::Error error;
    const auto capture = CaptureArchive::readImageCapture(file.readAll(), &error);
    ASSERT_TRUE(capture) << error.description().toStdString();
    ASSERT_TRUE(capture->capture().has_value());
    // The archive read back from disk must hold the same picture as the notification carried, not
    // merely be readable.
    EXPECT_EQ(capture->capture()->image().size(), image.size());
    EXPECT_EQ(capture->capture()->image().pixelColor(10, 10), QColor(0, 255, 0));
    ASSERT_TRUE(capture->captureMetadata());
    EXPECT_EQ(capture->captureMetadata()->webURL().value_or(QString()),
              server.url("/page.html").toString());

    // Through the one finish path: the editor asked to edit, then opening that file.
    const QString path =
        QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).filePath(pending.first());
    // Four calls are expected, the last one naming the file. The wait is by count, so that a wrong
    // order shows in the comparison below with the whole list.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return editor.calls.size() >= 4; }, 2s));
    EXPECT_EQ(editor.calls, (QStringList{"willStartCaptureForType: 1 selection 6", "edit",
                                         "clean up", "open " + path}));
    // Left in place, the archive would break the count of one in a later run.
    QFile::remove(path);
}

TEST(WebPageCaptureWindow, ClosingTheWindowEndsTheCaptureAsCancelledAndAFailedWriteSaysSo) {
    EditorSide editor;
    HelperSurfaces surfaces(noDevices());
    surfaces.applicationDidFinishLaunching();
    surfaces.showWebPageCaptureHUD();
    windowOf(surfaces)->closeWindow();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return editor.calls.contains("cancelled"); }, 2s));
    // The whole list, so neither "edit" nor "open" may appear, and "clean up" must have followed
    // by the time the wait sees "cancelled".
    EXPECT_EQ(editor.calls,
              (QStringList{"willStartCaptureForType: 1 selection 6", "cancelled", "clean up"}));

    // A page whose file cannot be written is no capture for the editor.
    auto& executor = CaptureProfileExecutor::sharedExecutor();
    const CaptureProfileExecutor::Services kept = executor.services();
    // A copy with only the writer replaced; the other services work as before.
    CaptureProfileExecutor::Services failing = kept;
    failing.writeCapture = [](const VistrelImageCapture&,
                              Platform::Error* error) -> std::optional<QString> {
        error->message = QStringLiteral("No space left on device.");
        return std::nullopt;
    };
    executor.setServices(failing);
    // Emptied so that the single alert counted below is the one of this capture. The script gives
    // it a default answer, with no person needed.
    Platform::Alert::clearRecordedAlerts();
    Platform::Alert::setTestScript(
        [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    // The first half left a "cancelled" here, which would satisfy the next wait before anything
    // had happened.
    editor.calls.clear();
    surfaces.showWebPageCaptureHUD();
    QImage green(40, 30, QImage::Format_ARGB32_Premultiplied);
    green.fill(Qt::green);
    // Posted by hand in place of a capturer: no page is loaded, and the outcome depends on the
    // failing writer alone.
    Platform::NotificationCenter::defaultCenter().post(
        kFinished, static_cast<const void*>(nullptr),
        {{QString::fromLatin1(WebPageCapturer::kImageKey),
          QVariant::fromValue(Platform::Bitmap(green))},
         {QString::fromLatin1(WebPageCapturer::kURLKey), QUrl("http://example.com/")}});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return editor.calls.contains("cancelled"); }, 2s));
    // Put back before the first ASSERT, which returns from the test when it fails and would leave
    // the failing writer in the shared executor.
    executor.setServices(kept);
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1u);
    EXPECT_EQ(Platform::Alert::recordedAlerts().front().messageText,
              QStringLiteral("Capture Failed"));
    EXPECT_FALSE(editor.calls.contains("edit"));
    // The call carries the path of the file after "open ", so it is looked for by its beginning.
    EXPECT_FALSE(std::any_of(editor.calls.begin(), editor.calls.end(),
                             [](const QString& c) { return c.startsWith("open "); }));
}

TEST(WebPageCaptureWindow, TheCloseButtonReportsACancelledCapture) {
    Posted posted;
    WebPageCaptureWindowController window;
    window.showWindow();
    window.closeWindow();
    EXPECT_FALSE(window.isVisible());
    // No event has been processed since closeWindow(), so a notification seen here would have been
    // posted from inside that call.
    EXPECT_TRUE(posted.names.isEmpty()) << "reported on the main loop, not at once";
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return posted.names == QStringList{kCancelled}; }, 2s));
}

TEST(WebPageCaptureWindow, NoWindowWhileARecordingOrCountdownRuns) {
    auto owned = std::make_unique<FakeCaptureActions>();
    // Taken before the pointer is moved. The object itself stays where it is and now belongs to
    // the surfaces, so the reference is good as long as they live.
    FakeCaptureActions& actions = *owned;
    HelperSurfaces surfaces(noDevices(), std::move(owned));
    surfaces.applicationDidFinishLaunching();
    actions.countingDown = true;
    surfaces.showWebPageCaptureHUD();
    EXPECT_EQ(windowOf(surfaces), nullptr);
    // Cleared before the recording state is set, so that each of the two is shown to hold the
    // window back on its own.
    actions.countingDown = false;
    actions.state = HelperCaptureActions::RecordingState::Recording;
    surfaces.showWebPageCaptureHUD();
    EXPECT_EQ(windowOf(surfaces), nullptr);
    // A dropped address does not open it either.
    EXPECT_TRUE(surfaces.performDrop(QUrl("https://example.com")));
    EXPECT_EQ(windowOf(surfaces), nullptr);
    // Ends the recording through the surfaces' own actions. That the window then opens shows that
    // the state, and nothing else in this set-up, kept it closed.
    surfaces.captureActions().stopRecording();
    surfaces.showWebPageCaptureHUD();
    ASSERT_NE(windowOf(surfaces), nullptr);
    EXPECT_TRUE(windowOf(surfaces)->isVisible());
}
