// The helper's mobile sharing without the program: the controller over a server on
// 127.0.0.1, its window offscreen, a phone-side client, a fake sleep source and a manual clock.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVConnect/tests/ConnectTestSupport.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/SleepWakeSource.h"
#include "TestSupport/HttpWireClient.h"
#include "TestSupport/MobileConnectClient.h"
#include "TestSupport/TestSupport.h"
#include "VistrelCapHelper/VistrelConnectController.h"
#include "VistrelCapHelper/VistrelConnectWindowController.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TestSupport::HttpWireClient;
using TestSupport::MobileConnectClient;

namespace {

// These settings outlive a test, so whatever one test leaves here the next one finds; SetUp()
// therefore puts back the values the tests start from.
VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

// The setting names are plain C strings, while the defaults take a QString.
QString key(const char* name) {
    return QString::fromLatin1(name);
}

// Holds one handler at a time: a second observe() replaces the first. The token clears the handler
// through a bare this, so the fake must outlive every token it hands out; the fixture ensures that
// by keeping its own reference for as long as the controller exists.
class FakeSleepWake : public Platform::SleepWakeSource {
public:
    Platform::ObserverToken observe(Handler handler) override {
        m_handler = std::move(handler);
        return Platform::ObserverToken([this] { m_handler = {}; });
    }
    // Calls the handler directly, so its immediate effects can be checked on the next line. True
    // means the computer is going to sleep, false that it woke. Nothing happens before observe()
    // or once the token has cleared the handler.
    void fire(bool goingToSleep) {
        if (m_handler)
            m_handler(goingToSleep);
    }

private:
    Handler m_handler;
};

// Encodes a one-colour picture in memory. The result is a real JPEG that a decoder accepts, with
// the given pixel size, so a test can compare that size after the upload.
QByteArray jpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return buffer.data();
}

// Each test sets up settings, storage and environment first, then calls make(), then drives the
// controller. The callbacks handed over in make() write into the fixture's members, and the tests
// read their results there.
class ConnectController : public ::testing::Test {
protected:
    void SetUp() override {
        // With sharing off, make() alone starts no server. Port 0 names no fixed port, so tests
        // take the real one from the pairing or from listeningPort().
        shared().setBool(false, key(keySharedPref_krvConnect));
        shared().setInteger(0, key(keySharedPref_krvConnectPort));
        shared().setBool(false, key(keySharedPref_krvConnectFullSizeImages));
        // Answers every alert at once with a default answer, so no dialog waits for a person. The
        // alerts are still recorded; the list is cleared below because tests count its entries
        // from zero.
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
        Platform::Alert::clearRecordedAlerts();
    }
    void TearDown() override {
        // The controller goes first, while the script is still set, so an alert raised during its
        // shutdown is answered too.
        controller.reset();
        Platform::Alert::setTestScript({});
    }

    // Builds the controller from the fixture's parts. The environment is a copy, so the clock
    // filled in below does not reach the caller's object; std::nullopt is passed on as it is. A
    // test may call this again after resetting the controller.
    void make(std::optional<KRVConnectServer::Environment> environment =
                  ConnectTest::loopbackEnvironment()) {
        VistrelConnectController::Services services;
        services.showProgress = [this](double fraction) { progress.push_back(fraction); };
        // The end of progress is recorded as -1, which no fraction from 0 to 1 can equal. A last
        // entry of -1 thus means that no transfer is showing, and one of 0 or more that one is
        // running.
        services.endProgress = [this] { progress.push_back(-1); };
        services.notify = [this](const QString& title, const QString& text) {
            notices.append(title + u'|' + text);
        };
        services.writeCaptureInfo = [this](const std::shared_ptr<VistrelCapture>& capture,
                                           Platform::Error* error) {
            // Recorded before the archive is written, so an entry here does not prove that the
            // writing succeeded; tests also look for the archive in the pending folder.
            written.push_back(capture);
            return CaptureArchive::writeCaptureArchive(*capture, pending.path(), {}, error);
        };
        services.sleepWake = sleepWake;
        services.clock = &clock;
        // The pairing database sits on the fixture's in-memory storage and manual clock, so codes
        // age only when a test advances the clock.
        services.database = std::make_shared<KRVConnectServerDatabase>(storage.storage(), clock);
        // Server and database must agree on the time, or requests and codes would be judged by
        // different clocks. An environment that brings its own clock keeps it.
        if (environment && !environment->clock)
            environment->clock = &clock;
        services.environment = environment;
        // A folder of each test's own where movies may lie (the recordings' shared folder).
        services.uploadFolder =
            QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                .filePath(QStringLiteral("MobileUploads-") +
                          QString::fromLatin1(
                              ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Reads the member at the time of the call, so a test can change alternateHeld after
        // make() as well.
        services.alternateKeyHeld = [this] { return alternateHeld; };
        controller = VistrelConnectController::create(std::move(services));
    }

    // The phone as it would pair: the code read from the window's picture.
    std::optional<MobileConnectClient> pairFromWindow() {
        // Gives nothing when no window is open, when the picture holds no readable code, or when
        // the text is not a pairing. Building the client contacts nobody: the code counts as used
        // only once a request is sent.
        auto* window = controller->connectWindowController();
        if (!window)
            return std::nullopt;
        const auto text = MobileConnectClient::decodeCode(window->codeImage());
        if (!text)
            return std::nullopt;
        auto pairing = MobileConnectClient::pairingFromCodeText(*text);
        if (!pairing)
            return std::nullopt;
        return MobileConnectClient(*pairing);
    }

    // Sends one request over a connection of its own and waits for the reply. An empty request is
    // enough to learn whether the pairing is accepted: the tests expect 200 if it is and 401 if
    // not.
    std::optional<HttpWireClient::Reply> send(const MobileConnectClient& phone,
                                              MobileConnectClient::Request request) {
        // Stamped with the manual clock, replacing any time already in the request. After a test
        // has advanced that clock, the machine's real time would lie minutes behind the server's.
        request.timestamp = clock.now().toSecsSinceEpoch();
        HttpWireClient client(phone.pairing().port);
        if (!client.send(phone.bytes(request)))
            return std::nullopt;
        return client.readReply();
    }

    // Read from the shared settings rather than from the controller, so it also shows what was
    // left there once the server is gone.
    quint32 state() const { return shared().vistrelConnectState(); }

    ConnectTest::MemoryStorage storage;
    // Starts at the real time and from then on moves only through advance().
    Platform::ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::shared_ptr<FakeSleepWake> sleepWake = std::make_shared<FakeSleepWake>();
    TestSupport::TemporaryFolder pending;
    std::vector<double> progress;
    QStringList notices;
    std::vector<std::shared_ptr<VistrelCapture>> written;
    bool alternateHeld = false;
    // Declared last so that it is destroyed first: it holds a plain pointer to the clock, and its
    // callbacks use the members above.
    std::shared_ptr<VistrelConnectController> controller;
};

TEST_F(ConnectController, TheWindowSwitchesTheServerOnForItsCodeAndOffAgainWhenNothingCame) {
    make();
    // Creating the controller must not start anything by itself; opening the panel below does.
    EXPECT_EQ(state(), VistrelSharedUserDefaults::ConnectStateOff);
    EXPECT_FALSE(controller->server());
    controller->showConnectMobileDevicesPanel();
    ASSERT_TRUE(controller->server());
    EXPECT_TRUE(controller->server()->isRunning());
    EXPECT_TRUE(shared().vistrelConnectEnabled());
    EXPECT_EQ(state(), VistrelSharedUserDefaults::ConnectStateRunning);
    auto* window = controller->connectWindowController();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Connect Mobile Device"));
    EXPECT_EQ(window->selectedTab(), 0);
    EXPECT_FALSE(window->keyringNoteShown());

    // The code the phone reads pairs it; the window keeps that code while it is valid.
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->pairing().port, controller->server()->listeningPort());
    const QString first = *controller->currentCodeIdentifier();
    // Refreshing the window must not make a new code, or the one a person is just scanning would
    // stop matching the screen.
    window->updateControls();
    EXPECT_EQ(*controller->currentCodeIdentifier(), first);

    // A code nobody used is replaced on screen when it ends, and no longer pairs.
    clock.advance(10min + 30s);
    const QString second = *controller->currentCodeIdentifier();
    EXPECT_NE(second, first);
    // This client still carries the first code's pairing, hence the refusal.
    auto reply = send(*phone, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401);
    // The code on screen pairs the phone; a used code stays.
    phone = pairFromWindow();
    ASSERT_TRUE(phone);
    reply = send(*phone, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // Twenty minutes is well past the time after which the unused code was replaced, so only its
    // use can have kept this one.
    clock.advance(20min);
    EXPECT_EQ(*controller->currentCodeIdentifier(), second);

    // Forgotten, the phone is refused and the window shows a new code.
    controller->forgetPairedDevices();
    window->updateControls();
    EXPECT_NE(*controller->currentCodeIdentifier(), second);
    reply = send(*phone, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401);

    // The phone has paired and had answers, but no file arrived, so closing the window switches
    // sharing off. Events are processed first, so that whatever the close leaves to the event loop
    // is done before the checks.
    window->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->connectWindowController());
    EXPECT_FALSE(shared().vistrelConnectEnabled());
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(state(), VistrelSharedUserDefaults::ConnectStateOff);
}

TEST_F(ConnectController, AReceivedJpegBecomesAnImageCaptureOfTheTavixAppAndTheServerStaysOn) {
    make();
    controller->showConnectMobileDevicesPanel();
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    const QByteArray picture = jpeg({64, 48}, QColor(200, 30, 30));
    const auto reply = send(*phone, phone->upload("IMG_0001.JPG", picture));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The reply tells the phone that the upload arrived; the capture may be made after that, so
    // the test waits for it instead of checking at once.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !written.empty(); }));
    // The list holds the base type. The cast gives null if the upload was turned into another kind
    // of capture.
    auto image = std::dynamic_pointer_cast<VistrelImageCapture>(written.front());
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->capture());
    EXPECT_EQ(image->capture()->image().size(), QSize(64, 48));
    EXPECT_EQ(image->captureMetadata()->appName(), QStringLiteral("Korvane Tavix"));
    const QStringList archives =
        QDir(pending.path()).entryList({QStringLiteral("*.vistrelimagecapture")});
    // Exactly one archive is expected, and the assertion also guards the first() calls below
    // against an empty list.
    ASSERT_EQ(archives.size(), 1);
    ASSERT_EQ(notices.size(), 1);
    // The notice names the archive that was written, not the IMG_0001.JPG the phone sent.
    EXPECT_EQ(notices.first(), QStringLiteral("File Received|The file “%1” was received via Mobile "
                                              "Sharing and added to the Capture Tray.")
                                   .arg(archives.first()));
    // The picture's pixels live in the archive; the received file is gone.
    EXPECT_TRUE(QDir(controller->fileReceiverDestinationFolder()).entryList(QDir::Files).isEmpty());
    // The window closed at the first file without switching the server off.
    EXPECT_FALSE(controller->connectWindowController());
    EXPECT_TRUE(shared().vistrelConnectEnabled());
    ASSERT_TRUE(controller->server());
    EXPECT_TRUE(controller->server()->isRunning());
    // The tray item showed the transfer and then its normal icon.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), -1);
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
}

TEST_F(ConnectController, AReceivedMovieIsAVideoCaptureTheArchiveReadsWithItsDefaultFolders) {
    make();
    controller->showConnectMobileDevicesPanel();
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    // These 5000 equal bytes are no playable movie. The upload is expected to become a video
    // capture all the same, and the bytes are compared again at the end.
    const QByteArray movie(5000, 'v');
    const auto reply = send(*phone, phone->upload("clip.mp4", movie));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !written.empty(); }));
    const QStringList archives =
        QDir(pending.path()).entryList({QStringLiteral("*.vistrelvideocapture")});
    ASSERT_EQ(archives.size(), 1);
    Platform::Error error;
    // Read with the default folders and no hint of where the upload went, so the upload folder
    // chosen in make() has to be one these folders cover.
    const auto capture = CaptureArchive::readFile(QDir(pending.path()).filePath(archives.first()),
                                                  CaptureArchive::defaultVideoFolders(), &error);
    auto video = std::dynamic_pointer_cast<VistrelVideoCapture>(capture);
    ASSERT_TRUE(video) << error.description().toStdString();
    EXPECT_EQ(TestSupport::readFile(video->videoPath()), movie);
    // Unlike a picture, the movie stays in the upload folder and the archive refers to it there.
    // Removing received files after a movie would leave its capture without content.
    EXPECT_EQ(QFileInfo(video->videoPath()).absolutePath(),
              controller->fileReceiverDestinationFolder());
}

TEST_F(ConnectController, ADamagedPictureIsRejectedAndAStoppedUploadIsReported) {
    make();
    // With Alt held the window stays open when the first file comes.
    alternateHeld = true;
    controller->showConnectMobileDevicesPanel();
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    // The data starts like a GIF but cannot be decoded. The transfer itself succeeds, so the phone
    // gets 200; the rejection comes afterwards, as an alert on the computer.
    const auto reply = send(*phone, phone->upload("broken.gif", "GIF89a not really"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
    auto alert = Platform::Alert::recordedAlerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Unexpected File"));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("The file “broken.gif” was rejected by Vistrel.  The file may be "
                             "damaged or in an unsupported format."));
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(controller->connectWindowController());

    // Sleep in the middle of an upload: the upload is cancelled for that reason, the server
    // stops, and ten seconds after waking it listens again.
    Platform::Alert::clearRecordedAlerts();
    // The helper send() would wait for a reply, but this upload is meant to stay unfinished. The
    // client is kept in a local variable so that its connection stays open until the sleep.
    HttpWireClient cut(phone->pairing().port);
    auto request = phone->upload("long.mov", QByteArray(1000, 'm'));
    // Announces 1,000,000 bytes while the body has 1000, so the server keeps waiting for the other
    // 999,000.
    request.contentLength = 1000000;
    request.timestamp = clock.now().toSecsSinceEpoch();
    ASSERT_TRUE(cut.send(phone->bytes(request)));
    // Sleep must come while the file is on its way. A last entry of -1 would belong to a transfer
    // that has already ended, so it does not satisfy the wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !progress.empty() && progress.back() >= 0; }));
    // Server and window have to be gone when this call returns; the alert may follow later and is
    // waited for.
    sleepWake->fire(true);
    EXPECT_FALSE(controller->server());
    EXPECT_FALSE(controller->connectWindowController());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !Platform::Alert::recordedAlerts().isEmpty(); }));
    alert = Platform::Alert::recordedAlerts().first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Error Receiving File"));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("Vistrel failed to receive the file “long.mov” The upload stopped "
                             "because the computer went to sleep."));
    // The part that did arrive must not stay behind; on failure the message lists the files left
    // over.
    EXPECT_TRUE(QDir(controller->fileReceiverDestinationFolder()).entryList(QDir::Files).isEmpty())
        << QDir(controller->fileReceiverDestinationFolder())
               .entryList(QDir::Files)
               .join(u' ')
               .toStdString();
    // Sleep stops the server but leaves the setting on, which is why it comes back after waking
    // without anyone opening the window.
    EXPECT_TRUE(shared().vistrelConnectEnabled());

    sleepWake->fire(false);
    // Nine seconds are one too few; the further second below makes the ten.
    clock.advance(9s);
    EXPECT_FALSE(controller->server());
    clock.advance(1s);
    ASSERT_TRUE(controller->server());
    EXPECT_TRUE(controller->server()->isRunning());
}

TEST_F(ConnectController, TwoTransfersShowTheirMeanAndTheImageLimitFollowsItsSetting) {
    make();
    // The receiver's callbacks are called by hand, with no server and no real files, so each
    // fraction is known exactly.
    ReceivedFile a{1, QStringLiteral("/nowhere/a.jpg"), QStringLiteral("a.jpg")};
    ReceivedFile b{2, QStringLiteral("/nowhere/b.jpg"), QStringLiteral("b.jpg")};
    controller->fileReceiverWillReceiveFile(a);
    controller->fileReceiverWillReceiveFile(b);
    controller->fileReceiverDidReceiveProgress(a, 0.5);
    controller->fileReceiverDidReceiveProgress(b, 0.25);
    // The mean of the two running transfers: (0.5 + 0.25) / 2 = 0.375.
    EXPECT_DOUBLE_EQ(progress.back(), 0.375);
    controller->fileReceiverDidReceiveError(
        a, Platform::Error{QStringLiteral("Connection timed out"), 2,
                           QStringLiteral("Connection timed out")});
    // The failed transfer leaves the mean, so only b's 0.25 remains. If a still counted, the value
    // would stay at 0.375.
    EXPECT_DOUBLE_EQ(progress.back(), 0.25);
    controller->fileReceiverDidCancelFile(b);
    // With b cancelled no transfer is left, so progress ends instead of showing a fraction.
    EXPECT_EQ(progress.back(), -1);
    const auto alerts = Platform::Alert::recordedAlerts();
    // One alert for each file, in order: a's error first, then b's cancellation, which is the one
    // read below.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].informativeText,
              QStringLiteral(
                  "Vistrel failed to receive the file “b.jpg” Upload cancelled by mobile device."));

    shared().setVistrelConnectEnabled(true);
    // Here the changed setting alone starts the server, without the panel. The controller may
    // notice the change a little later, so the test waits.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->server() != nullptr; }));
    EXPECT_EQ(controller->server()->serverInfo().maximumImageDimension, 1024);
    shared().setBool(true, key(keySharedPref_krvConnectFullSizeImages));
    // The running server takes up the new limit: 1024 while full-size images are off, 0 once they
    // are on.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return controller->server()->serverInfo().maximumImageDimension == 0; }));
}

TEST_F(ConnectController, AServerThatCannotStartShowsTheHelpForWhy) {
    // A port another program holds.
    QTcpServer taken;
    // Listening without a port number lets the system pick a free one. The socket stays open until
    // the test ends, so the controller cannot bind that port.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    // This replaces the 0 from SetUp() and has to be stored before the panel starts the server.
    shared().setInteger(taken.serverPort(), key(keySharedPref_krvConnectPort));
    make();
    controller->showConnectMobileDevicesPanel();
    EXPECT_EQ(state(), VistrelSharedUserDefaults::ConnectStateFailed);
    EXPECT_FALSE(controller->server());
    EXPECT_EQ(controller->serverStartError().code, EADDRINUSE);
    auto* window = controller->connectWindowController();
    ASSERT_TRUE(window);
    // Tab 1 holds the help, whereas a server that runs opens the window on tab 0 with the code.
    EXPECT_EQ(window->selectedTab(), 1);
    EXPECT_EQ(window->errorInstructionsResource(), QStringLiteral("errorHelp.html"));
    window->close();
    controller.reset();

    // A machine without an address the phone could reach.
    auto none = ConnectTest::loopbackEnvironment();
    none.announcedAddress = [] { return std::optional<QString>(); };
    // Sharing is switched off again so that the panel makes a fresh start with the new
    // environment. The test does not reset the port setting, so the missing address has to be the
    // failure reported here.
    shared().setBool(false, key(keySharedPref_krvConnect));
    make(none);
    controller->showConnectMobileDevicesPanel();
    EXPECT_EQ(state(), VistrelSharedUserDefaults::ConnectStateFailed);
    window = controller->connectWindowController();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selectedTab(), 1);
    EXPECT_EQ(window->errorInstructionsResource(), QStringLiteral("errorHelp-KRVConnErr1.html"));
}

// A keyring showing a password dialog answers only when the person does: the window shows a code
// that pairs meanwhile, and says that pairings last the run once the keyring refused.
TEST_F(ConnectController, AKeyringThatHasNotAnsweredHoldsNeitherTheCodeNorTheWindow) {
    // Set before make(), so that the database meets a silent keyring from its first request on.
    storage.answersLater = true;
    make();
    controller->showConnectMobileDevicesPanel();
    auto* window = controller->connectWindowController();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selectedTab(), 0);
    EXPECT_FALSE(window->keyringNoteShown());
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    const auto reply = send(*phone, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // At least one request to the keyring is still open, which shows that the pairing above did
    // not wait for it.
    EXPECT_FALSE(storage.unanswered.empty());

    // The waiting requests are now answered with a refusal. The window already open has to show
    // the note without being opened again.
    storage.keyringRuns = false;
    storage.answer();
    EXPECT_TRUE(window->keyringNoteShown());
    // The refusal must not undo the pairing: the same phone is still accepted for this run.
    const auto again = send(*phone, {});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

// What the window says is true of the keyring the person has: each refusal names its own cause.
TEST_F(ConnectController, TheKeyringNoteNamesWhyPairingsLastTheRun) {
    const struct {
        Platform::SecretStore::ErrorCode refusal;
        const char* says;
    } cases[] = {
        {Platform::SecretStore::kUnavailable, "No keyring is running"},
        {Platform::SecretStore::kLocked, "The keyring is locked"},
        {Platform::SecretStore::kNoDefaultKeyring, "No default keyring has been made"},
        {Platform::SecretStore::kFailed, "The keyring did not keep the pairing"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.says);
        storage.keyringRuns = false;
        // The refusal has to be in place before make(), since the window's note is checked as soon
        // as the panel opens.
        storage.refusal = Platform::Error{QString::fromLatin1(Platform::SecretStore::kErrorDomain),
                                          each.refusal,
                                          QStringLiteral("refused"),
                                          {}};
        make();
        controller->showConnectMobileDevicesPanel();
        auto* window = controller->connectWindowController();
        ASSERT_TRUE(window);
        // Only the beginning is compared, because the cause comes first; the check below covers
        // the part that all four cases share.
        EXPECT_TRUE(window->keyringNote().startsWith(QLatin1String(each.says)))
            << window->keyringNote().toStdString();
        EXPECT_TRUE(window->keyringNote().contains(QLatin1String("until Vistrel quits")));
        // Each round needs a new controller and database over the same storage, or it would show
        // the previous refusal.
        controller.reset();
    }
}

TEST_F(ConnectController, WithoutAKeyringTheWindowSaysPairingsLastTheRun) {
    storage.keyringRuns = false;
    make();
    controller->showConnectMobileDevicesPanel();
    auto* window = controller->connectWindowController();
    ASSERT_TRUE(window);
    // The note is information, not a failure: the code is still on show, and the phone pairs with
    // it below.
    EXPECT_TRUE(window->keyringNoteShown());
    auto phone = pairFromWindow();
    ASSERT_TRUE(phone);
    const auto reply = send(*phone, {});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

} // namespace
