// Mobile sharing as a person meets it: the built editor and helper on the test desktop,
// File ▸ Connect Mobile Device..., the pairing code read off the screen by the phone's side,
// a picture sent from it over 127.0.0.1 opening in the editor with its progress on the capture
// window, a pairing the keyring keeps over a new start of the helper, and a keyring that would
// ask for a password holding up neither the code nor the capture key.
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Preferences/AdvancedPrefController.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/HttpWireClient.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/MobileConnectClient.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;
using TestSupport::HttpWireClient;
using TestSupport::MobileConnectClient;

namespace {

QByteArray jpegOf(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    return buffer.data();
}

// A port nothing listens on now.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// File ▸ Connect Mobile Device... in the editor's window, by the keyboard.
void chooseConnectMobileDevice(quint32 window, qint64 editorPid) {
    chooseFromEditorMenu(editorPid, window, "File", "Connect Mobile Device...");
}

// The helper's connect window, opened from the editor's File menu; 0 when it did not come.
quint32 connectWindow(quint32 main, qint64 editorPid, qint64 helper) {
    quint32 window = 0;
    waitFor(
        [&] {
            chooseConnectMobileDevice(main, editorPid);
            return waitFor(
                [&] {
                    return (window =
                                windowNamed(helper, QStringLiteral("Connect Mobile Device"))) != 0;
                },
                5s);
        },
        60s);
    return window;
}

// The helper's connect window, opened from the editor's File menu, and the pairing code a
// phone reads off it; none when either did not come.
std::optional<MobileConnectClient::Pairing> pairingFromTheScreen(quint32 main, qint64 editorPid,
                                                                 qint64 helper) {
    const quint32 window = connectWindow(main, editorPid, helper);
    if (window == 0)
        return std::nullopt;
    std::optional<QString> text;
    if (!waitFor([&] {
            return (text = MobileConnectClient::decodeCode(screenshotOf(window))).has_value();
        }))
        return std::nullopt;
    return MobileConnectClient::pairingFromCodeText(*text);
}

std::shared_ptr<ImageDocument> projectWithPicture(const QString& autosave, const QColor& colour) {
    for (const QString& project :
         QDir(autosave).entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
        auto read = std::make_shared<ImageDocument>();
        if (!read->initWithContentsOfURL(QDir(autosave).filePath(project),
                                         DocumentFileTypes::kProjectType, nullptr) ||
            !read->backgroundImageRep())
            continue;
        const QImage image = read->backgroundImageRep()->image();
        if (image.size() == QSize(120, 80) && qAbs(qRed(image.pixel(60, 40)) - colour.red()) < 8 &&
            qAbs(qGreen(image.pixel(60, 40)) - colour.green()) < 8)
            return read;
    }
    return nullptr;
}

// The editor started with mobile sharing off on a port of its own, the pictures a phone sends
// opening in it and its autosave folder empty; with the helper it started. `main` and
// `helper` are 0 when they did not come.
struct PhoneSharingDesk {
    static QString emptyAutosaveFolder() {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setBool(true, QLatin1String(keySharedPref_EditAfterCapture));
        shared.setInteger(freePort(), QLatin1String(keySharedPref_krvConnectPort));
        shared.setBool(false, QLatin1String(keySharedPref_krvConnect));
        shared.synchronize();
        const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        QDir(autosave).removeRecursively();
        return autosave;
    }

    PhoneSharingDesk() {
        if (main != 0)
            waitFor(
                [&] {
                    return (helper = ownerPid(VistrelProcesses::kCaptureHelper.identifier)) != 0;
                },
                30s);
    }

    const QString autosave = emptyAutosaveFolder();
    EditorProcess editor{QStringList{}};
    const quint32 main = waitForMainWindow(editor.pid());
    qint64 helper = 0;
};

TEST(ConnectProgram,
     FileConnectMobileDeviceShowsACodeThatLetsAPhoneSendAPictureToTheRunningEditor) {
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    QuorbitDocument::registerAll();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    PhoneSharingDesk desk;
    ASSERT_NE(desk.main, 0u);
    ASSERT_NE(desk.helper, 0);

    const quint32 window = connectWindow(desk.main, desk.editor.pid(), desk.helper);
    ASSERT_NE(window, 0u);
    // Opening the window switched sharing on; the helper reports its server running.
    EXPECT_TRUE(waitFor([&] {
        shared.synchronize();
        return shared.vistrelConnectState() == VistrelSharedUserDefaults::ConnectStateRunning;
    }));

    // The phone reads the code off the screen.
    std::optional<QString> text;
    ASSERT_TRUE(waitFor([&] {
        return (text = MobileConnectClient::decodeCode(screenshotOf(window))).has_value();
    })) << "no code on the screen";
    const QImage shown = screenshotOf(window);
    // The whole window shows in the middle of the screen, clear of a panel along any edge (a
    // corner put its Help button under the desktop's bottom panel).
    const QRect place = windowGeometry(window);
    const QRect screen = screenshot().rect();
    EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y();
    EXPECT_LT((place.center() - screen.center()).manhattanLength(), 80)
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
#ifdef VISTREL_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    shown.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/connect-mobile-device.png"));
#endif
    const auto pairing = MobileConnectClient::pairingFromCodeText(*text);
    ASSERT_TRUE(pairing) << text->toStdString();
    EXPECT_EQ(pairing->host, QStringLiteral("127.0.0.1"));
    const MobileConnectClient phone(*pairing);

    QImage picture(120, 80, QImage::Format_RGB32);
    const QColor colour(40, 160, 90);
    picture.fill(colour);
    auto upload = phone.upload("IMG_2041.JPG", jpegOf(picture));
    {
        // Anyone else on the network, without the code's secret, is turned away.
        auto stranger = upload;
        stranger.secret = QByteArray(32, 's');
        HttpWireClient client(pairing->port);
        ASSERT_TRUE(client.send(phone.bytes(stranger)));
        const auto reply = client.readReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401);
    }
    HttpWireClient client(pairing->port);
    ASSERT_TRUE(client.send(phone.bytes(upload)));
    const auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "200 OK");

    // The running editor opens it; the person hears of it; the window went at the first file.
    std::shared_ptr<ImageDocument> document;
    ASSERT_TRUE(waitFor(
        [&] { return (document = projectWithPicture(desk.autosave, colour)) != nullptr; }, 30s))
        << "no project of the received picture";
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return notifications.shown.filter(QStringLiteral("File Received")).size() == 1;
    })) << notifications.shown.join(u'\n').toStdString();
    EXPECT_TRUE(notifications.shown.filter(QStringLiteral("File Received"))
                    .first()
                    .contains(QStringLiteral(
                        "was received via Mobile Sharing and added to the Capture Tray.")));
    EXPECT_TRUE(waitFor(
        [&] { return windowNamed(desk.helper, QStringLiteral("Connect Mobile Device")) == 0; }));
    // Nothing of the phone's is left behind: its picture lives in the project.
    EXPECT_TRUE(QDir(QDir(URLVistrelDirectories::vistrelSharedTemporaryURL())
                         .filePath(QStringLiteral("MobileUploads")))
                    .entryList(QDir::Files)
                    .isEmpty());
    ASSERT_TRUE(desk.editor.quit(desk.main));
}

// A picture on its way from the phone fills the capture window's tab from the bottom as far
// as it has come; once it is in, the tab is plain again and the editor shows the capture.
TEST(ConnectProgram, APictureOnItsWayFillsTheCaptureWindowsTabAndThenOpensInTheEditor) {
    QuorbitDocument::registerAll();
    {
        // No welcome beside the capture window: it collapses to its tab a second after showing.
        Platform::UserDefaults own(CaptureHelperProcess::ownPreferencesPath());
        own.setInteger(4, QStringLiteral("HoveredOverCaptureUICount"));
        ASSERT_TRUE(own.synchronize());
    }
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    PhoneSharingDesk desk;
    ASSERT_NE(desk.main, 0u);
    ASSERT_NE(desk.helper, 0);
    // Preferences ▸ General "Capture window" (the editor's first start chose the tray item).
    shared.setBool(true, QLatin1String(keySharedPref_ShowCaptureWindow));
    ASSERT_TRUE(shared.synchronize());
    quint32 strip = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            return (strip = windowNamed(desk.helper, QStringLiteral("Vistrel Capture Window"))) !=
                   0;
        },
        30s));

    const auto pairing = pairingFromTheScreen(desk.main, desk.editor.pid(), desk.helper);
    ASSERT_TRUE(pairing) << "no code on the screen";
    const MobileConnectClient phone(*pairing);
    QImage picture(120, 80, QImage::Format_RGB32);
    const QColor colour(190, 90, 40);
    picture.fill(colour);
    const QByteArray body = jpegOf(picture);
    const QByteArray wire = phone.bytes(phone.upload("IMG_2042.JPG", body));
    const qsizetype half = wire.size() - body.size() / 2;

    // The share of the tab's rows in the fill's blue.
    const auto filled = [&] {
        const QImage shown = screenshotOf(strip);
        if (shown.height() == 0)
            return 0.0;
        int rows = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const QColor at = shown.pixelColor(shown.width() / 4, y);
            rows += qAbs(at.red() - 77) < 12 && qAbs(at.green() - 126) < 12 &&
                    qAbs(at.blue() - 240) < 12;
        }
        return double(rows) / shown.height();
    };
    HttpWireClient client(pairing->port);
    ASSERT_TRUE(client.send(wire.left(half)));
    double share = 0;
    EXPECT_TRUE(waitFor([&] { return (share = filled()) > 0.3 && share < 0.7; }, 30s))
        << "filled " << share;
#ifdef VISTREL_SCREENSHOT_DIR
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshot().save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/connect-progress-on-capture-window.png"));
#endif
    ASSERT_TRUE(client.send(wire.mid(half)));
    const auto reply = client.readReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(waitFor([&] { return projectWithPicture(desk.autosave, colour) != nullptr; }, 30s))
        << "no project of the received picture";
    EXPECT_TRUE(waitFor([&] { return filled() == 0.0; })) << "the tab is still filled";
    ASSERT_TRUE(desk.editor.quit(desk.main));
}

// A phone paired while a keyring runs is paired still after the helper quit and started again:
// its secret comes back from the keyring.
// A person's keyring that would ask for a password (none made yet: the first secret of the
// desktop asks "Choose password for new keyring"), with the desktop's dialog for it standing
// unanswered: the helper opens no dialog and waits on none, shows a code that pairs at once, and
// its capture key still opens the overlay.
TEST(ConnectProgram, AKeyringThatWouldAskForAPasswordHoldsNeitherTheCodeNorTheCaptureKey) {
    TestSupport::KeyringDaemon keyring(TestSupport::KeyringDaemon::Keyring::kNone);
    ASSERT_TRUE(keyring.waitUntilReady());
    PhoneSharingDesk desk;
    ASSERT_NE(desk.main, 0u);
    ASSERT_NE(desk.helper, 0);

    QElapsedTimer shown;
    shown.start();
    const auto pairing = pairingFromTheScreen(desk.main, desk.editor.pid(), desk.helper);
    ASSERT_TRUE(pairing) << "no code on the screen";
    // How long the code took on this machine (the keyring's dialog would have held it for ever).
    RecordProperty("codeShownAfterMs", static_cast<int>(shown.elapsed()));
    HttpWireClient client(pairing->port);
    MobileConnectClient::Request handshake;
    handshake.method = "POST";
    handshake.target = "/krv/v1/handshake";
    ASSERT_TRUE(client.send(MobileConnectClient(*pairing).bytes(handshake)));
    const auto reply = client.readReply(5s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 204);
    // Once the keyring refused, the window says why pairings last the run, and says it truly:
    // a keyring runs, it has no default keyring yet.
    const quint32 window = windowNamed(desk.helper, QStringLiteral("Connect Mobile Device"));
    QString said;
    EXPECT_TRUE(waitFor([&] {
        said = recognisedText(screenshotOf(window)).simplified();
        return said.contains(QStringLiteral("until Vistrel quits"));
    })) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("No default keyring has been made")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("No keyring is running"))) << said.toStdString();

    // The capture key opens the helper's overlay over the whole screen.
    const QList<quint32> before = visibleWindowsOfProcess(desk.helper);
    const auto overlayShown = [&] {
        for (const quint32 each : visibleWindowsOfProcess(desk.helper)) {
            if (before.contains(each))
                continue;
            const QRect place = windowGeometry(each);
            if (place.width() >= 1920 && place.height() >= 1080)
                return true;
        }
        return false;
    };
    bool overlay = false;
    for (int press = 0; press < 5 && !overlay; ++press) {
        xdotool({QStringLiteral("key"), QStringLiteral("super+shift+s")});
        overlay = waitFor(overlayShown, 3s);
    }
    EXPECT_TRUE(overlay) << "the capture key opened no overlay";
    bool closed = !overlay;
    for (int press = 0; press < 5 && !closed; ++press) {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        closed = waitFor([&] { return !overlayShown(); }, 3s);
    }
    EXPECT_TRUE(closed) << "Escape left the overlay open";
    EXPECT_EQ(keyring.prompter()->promptsBegun(), 0);
}

TEST(ConnectProgram, APhonePairedWithAKeyringIsStillPairedAfterTheHelperStartsAgain) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const quint16 port = freePort();
    shared.setInteger(port, QLatin1String(keySharedPref_krvConnectPort));
    shared.setBool(true, QLatin1String(keySharedPref_krvConnect));
    shared.synchronize();
    const auto status = [&](const MobileConnectClient& phone, QByteArray method,
                            QByteArray target) {
        MobileConnectClient::Request request;
        request.method = std::move(method);
        request.target = std::move(target);
        HttpWireClient client(port);
        if (!client.isConnected() || !client.send(phone.bytes(request)))
            return 0;
        const auto reply = client.readReply(5s);
        return reply ? reply->status : 0;
    };

    std::optional<MobileConnectClient::Pairing> pairing;
    {
        EditorProcess editor({});
        const quint32 main = waitForMainWindow(editor.pid());
        ASSERT_NE(main, 0u);
        qint64 helper = 0;
        ASSERT_TRUE(waitFor(
            [&] { return (helper = ownerPid(VistrelProcesses::kCaptureHelper.identifier)) != 0; },
            30s));
        pairing = pairingFromTheScreen(main, editor.pid(), helper);
        ASSERT_TRUE(pairing) << "no code on the screen";
        EXPECT_EQ(status(MobileConnectClient(*pairing), "POST", "/krv/v1/handshake"), 204);
        // A keyring that keeps the pairing gets no word about keyrings in the window.
        const QString said = recognisedText(
            screenshotOf(windowNamed(helper, QStringLiteral("Connect Mobile Device"))));
        EXPECT_TRUE(said.contains(QStringLiteral("Scan the code"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("keyring"))) << said.toStdString();
        ASSERT_TRUE(editor.quit(main));
    }
    ASSERT_EQ(ownerPid(VistrelProcesses::kCaptureHelper.identifier), 0)
        << "the first helper is still there";

    EditorProcess again({});
    const quint32 main = waitForMainWindow(again.pid());
    ASSERT_NE(main, 0u);
    const MobileConnectClient phone(*pairing);
    EXPECT_TRUE(waitFor([&] { return status(phone, "GET", "/krv/v1/info") == 200; }, 30s))
        << "the new helper does not know the phone";
    // Only that pairing came back: a code it never showed is refused.
    auto other = *pairing;
    other.identifier = QByteArray(other.identifier.size(), 'A');
    EXPECT_EQ(status(MobileConnectClient(other), "GET", "/krv/v1/info"), 401);
    ASSERT_TRUE(again.quit(main));
}

// Preferences ▸ Advanced "Turn On Sharing": the helper listens on the port set there and
// answers the version; "Turn Off Sharing" stops it.
TEST(ConnectProgram, TheAdvancedPanesSwitchStartsAndStopsTheHelpersServer) {
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    const quint16 port = freePort();
    shared.setInteger(port, QLatin1String(keySharedPref_krvConnectPort));
    shared.setBool(false, QLatin1String(keySharedPref_krvConnect));
    shared.synchronize();
    {
        // The window opens on the pane used last: the Advanced one, as after an earlier visit.
        Platform::UserDefaults own(Platform::UserDefaults::standardPath());
        own.setObject(QString::fromLatin1(AdvancedPrefController::kIdentifier),
                      PreferencesWindowController::lastPaneKey());
        ASSERT_TRUE(own.synchronize());
    }
    EditorProcess editor({});
    const quint32 main = waitForMainWindow(editor.pid());
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(
        waitFor([&] { return ownerPid(VistrelProcesses::kCaptureHelper.identifier) != 0; }, 30s));

    // The key goes again while a just-activated window may not hold the keyboard yet.
    quint32 preferences = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            keyTo(main, QStringLiteral("ctrl+comma"));
            return waitFor(
                [&] {
                    return (preferences = windowNamed(editor.pid(), QStringLiteral("Advanced"))) !=
                           0;
                },
                5s);
        },
        60s))
        << "the preferences";

    const auto versionAnswered = [&] {
        HttpWireClient client(port);
        if (!client.isConnected() ||
            !client.send("GET /krv/version HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"))
            return false;
        const auto reply = client.readReply(2s);
        return reply && reply->status == 200 && reply->body.contains("\"Current\":1");
    };
    const auto press = [&](const QString& word) {
        std::optional<QPoint> place;
        if (!waitFor(
                [&] { return (place = placeOfWord(screenshotOf(preferences), word)).has_value(); }))
            return false;
        clickOnScreen(windowGeometry(preferences).topLeft() + *place);
        return true;
    };
    EXPECT_FALSE(versionAnswered());
    ASSERT_TRUE(press(QStringLiteral("On")))
        << recognisedText(screenshotOf(preferences)).toStdString();
    ASSERT_TRUE(waitFor([&] { return versionAnswered(); }, 30s)) << "nothing listens on " << port;
    EXPECT_TRUE(waitFor([&] {
        shared.synchronize();
        return shared.vistrelConnectState() == VistrelSharedUserDefaults::ConnectStateRunning;
    }));
    // The pane shows it (after its second of "Busy...").
    EXPECT_TRUE(waitFor([&] {
        return recognisedText(screenshotOf(preferences)).contains(QStringLiteral("Sharing: On"));
    })) << recognisedText(screenshotOf(preferences)).toStdString();

    ASSERT_TRUE(press(QStringLiteral("Off")))
        << recognisedText(screenshotOf(preferences)).toStdString();
    EXPECT_TRUE(waitFor([&] { return !versionAnswered(); }, 30s)) << "the server still answers";
    EXPECT_TRUE(waitFor([&] {
        shared.synchronize();
        return shared.vistrelConnectState() == VistrelSharedUserDefaults::ConnectStateOff;
    }));
    keyTo(preferences, QStringLiteral("Escape"));
    ASSERT_TRUE(editor.quit(main));
}

} // namespace
