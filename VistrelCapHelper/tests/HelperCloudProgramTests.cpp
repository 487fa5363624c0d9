// A capture preset that shares to the cloud library, as its user meets it in the built capture
// helper on the test desktop with the test's own cloud: signed in on an earlier run, the
// preset's key publishes the capture with the tokens the keyring keeps, asking for no sign-in;
// signed out, the helper's wait window at the top right asks for the browser, and the redirect
// the desktop hands the editor, which forwards it to the helper, finishes it and the share goes on.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Cloud/VistrelCloud.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "Libraries/KRVCloud/tests/FakeCloudLibrary.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/SignInBrowser.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/KeyringDaemon.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A Plendor output to the "Team" destination, as the Outputs pane leaves it; the only output.
QString addPlendorOutput() {
    const QDir group(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    QFile::remove(group.filePath(QStringLiteral("ShareButtonInfo")));
    QDir(group.filePath(QStringLiteral("PlugInProfiles"))).removeRecursively();
    OutputManager::Options options;
    options.groupFolder = group.path();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager outputs(options);
    const QString plugin = QStringLiteral("com.korvane.shareplugin.Plendor");
    const QString guid = outputs.addOutputWithName(QStringLiteral("Team Library"), plugin);
    if (guid.isEmpty())
        return {};
    KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
    profile->settings.insert({{QStringLiteral("destinationID"), QStringLiteral("d1")},
                              {QStringLiteral("destinationName"), QStringLiteral("Team")}});
    outputs.profileManager().setProfile(*profile, plugin);
    outputs.profileManager().saveProfiles();
    return guid;
}

// A full-screen preset on Command+Shift+5 (Command is Ctrl here) that shares to `output`
// without opening the editor; its identifier.
QString saveSharingPreset(const QString& output) {
    const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
    TestSupport::TemporaryFolder scratch;
    Platform::UserDefaults scratchDefaults(scratch.file("defaults.plist"));
    CaptureProfileArchiver archiver(folder + "/" + CaptureProfileArchiver::kSavedFileName,
                                    folder + "/" + CaptureProfileArchiver::kCurrentFileName,
                                    scratchDefaults);
    auto preset = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    preset->profileName = QStringLiteral("To the team");
    preset->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Fullscreen));
    preset->previewInEditor = false;
    preset->addShareDestinationTask(
        ShareDestinationTask::taskWithShareGUID(output, QStringLiteral("Team Library")));
    preset->hotkeyCombo = Platform::Display::KeyCombo{23, 0x300};
    archiver.archiveCaptureProfile(preset);
    archiver.waitForPendingWrites();
    return preset->identifier;
}

// What the cloud was asked, in order: for a failure's message.
QString requestsOf(const FakeCloud& cloud) {
    QStringList lines;
    for (const auto& request : cloud.server.requestLog())
        lines << request.path();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The cloud of the custom environment in the shared preferences the programs read, the
// Plendor output and the preset sharing to it; the preset's identifier.
QString prepareTheCloudAndThePreset(const FakeCloud& cloud) {
    VistrelSharedUserDefaults::initializeSharedPrefs();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QStringLiteral("custom"),
                     QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    shared.setObject(cloud.environmentSettings(),
                     QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    shared.setObject(true, QStringLiteral("keepHelperAlwaysRunning"));
    shared.synchronize();
    const QString output = addPlendorOutput();
    if (output.isEmpty())
        return {};
    CaptureProfiles::registerAll();
    CaptureArchive::registerAll();
    QDir(URLVistrelDirectories::vistrelPendingCapturesURL()).removeRecursively();
    return saveSharingPreset(output);
}

// The helper's window at the top right of the main screen (the one at the root's origin, which
// a full-screen capture takes), 0 while it shows none.
quint32 topRightWindowOf(qint64 pid, int mainScreenWidth) {
    for (const quint32 window : visibleWindowsOfProcess(pid)) {
        const TestSupport::WindowGeometry at = TestSupport::windowGeometry(window);
        if (at.mapped && at.x + at.width >= mainScreenWidth - 150 &&
            at.x + at.width <= mainScreenWidth + 20 && at.y < 200 && at.x > mainScreenWidth / 2)
            return window;
    }
    return 0;
}

// The process's windows and their places: for a failure's message.
QString windowsOf(qint64 pid) {
    QString text = QStringLiteral("windows of %1 on a main screen %2 wide:\n")
                       .arg(pid)
                       .arg(QGuiApplication::primaryScreen()->geometry().width());
    for (const quint32 window : visibleWindowsOfProcess(pid)) {
        const TestSupport::WindowGeometry at = TestSupport::windowGeometry(window);
        text += QStringLiteral("%1 at %2,%3 %4x%5\n")
                    .arg(window)
                    .arg(at.x)
                    .arg(at.y)
                    .arg(at.width)
                    .arg(at.height);
    }
    return text;
}

int pendingCaptureCount() {
    return int(QDir(URLVistrelDirectories::vistrelPendingCapturesURL())
                   .entryList({QStringLiteral("*.vistrelimagecapture")}, QDir::Files)
                   .size());
}

} // namespace

TEST(HelperCloudProgram, SignedInAPresetsKeyPublishesTheCaptureWithTheKeptTokensAndNoSecondSignIn) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    FakeCloudLibrary cloud{QString()};
    // Signed in on an earlier run: the keyring holds the account's tokens before the helper starts.
    ASSERT_TRUE(Platform::SecretStore::store(
        VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom")),
        cloud.tokensOfAnEarlierSignIn(), QStringLiteral("Vistrel")));
    const QString identifier = prepareTheCloudAndThePreset(cloud);
    ASSERT_FALSE(identifier.isEmpty())
        << "the Plendor plug-in is not in " << OutputManager::pluginInstallPath().toStdString();

    // Still running at the end, it is asked to quit before it is killed.
    CaptureHelperProcess helper({.ending = CaptureHelperProcess::Ending::QuitThenKill});
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    // Pressed until the helper has the combination (it registers it shortly after its start).
    const QString pressed = QStringLiteral("Hot key: capture preset ") + identifier;
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([&] { return helper.log().contains(pressed); }, 1s);
    }
    ASSERT_TRUE(fired) << helper.log().toStdString();

    // The helper shares the capture itself: uploaded and published with the kept token.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            std::lock_guard lock(cloud.mutex);
            return !cloud.published.isEmpty();
        },
        60s))
        << requestsOf(cloud).toStdString() << helper.log().toStdString();
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 0)
        << requestsOf(cloud).toStdString();
    EXPECT_EQ(cloud.requestsTo(QStringLiteral("/oauth2/authorize")), 0);
    {
        std::lock_guard lock(cloud.mutex);
        const QImage uploaded = QImage::fromData(cloud.uploaded, "PNG");
        // The main screen, whole.
        const QSize root = grabRoot().size();
        EXPECT_FALSE(uploaded.isNull());
        EXPECT_TRUE(uploaded.width() >= 640 && uploaded.width() <= root.width() &&
                    uploaded.height() <= root.height())
            << uploaded.width() << "x" << uploaded.height() << " "
            << cloud.uploadedPath.toStdString();
        EXPECT_TRUE(cloud.uploadedPath.endsWith(QStringLiteral(".png")))
            << cloud.uploadedPath.toStdString();
        EXPECT_TRUE(cloud.published.contains("\"DestinationId\":\"d1\""))
            << cloud.published.toStdString();
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, 30s))
        << helper.log().toStdString();
    EXPECT_TRUE(notifications.shown.last().contains(QStringLiteral("published to Team")))
        << notifications.shown.last().toStdString();
}

TEST(HelperCloudProgram,
     SignedOutThePresetsKeyShowsTheHelpersWaitWindowAndTheRedirectTheEditorForwardsFinishesIt) {
    // Signed out: the keyring runs but holds no tokens of this cloud.
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    FakeCloudLibrary cloud{QString()};
    const QString identifier = prepareTheCloudAndThePreset(cloud);
    ASSERT_FALSE(identifier.isEmpty())
        << "the Plendor plug-in is not in " << OutputManager::pluginInstallPath().toStdString();
    ASSERT_FALSE(Platform::SecretStore::load(
                     VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom")))
                     .has_value());
    SignInBrowser::registerTheEditorForItsScheme();
    TestSupport::TemporaryFolder tools;
    const QString visited = tools.file(QStringLiteral("visited"));
    const QString gate = tools.file(QStringLiteral("signed-in"));
    TestSupport::openWebAddressesWith(tools, SignInBrowser::writeBrowser(tools, visited, gate));

    // The editor runs (it starts the helper); the redirect comes back to it.
    EditorProcess editor({}, false, true);
    const quint32 editorWindow = EditorDesktop::waitForMainWindow(editor.pid());
    ASSERT_NE(editorWindow, 0u);
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return ownerPid(VistrelProcesses::kCaptureServer) > 0; }, 30s));
    const qint64 helper = ownerPid(VistrelProcesses::kCaptureServer);
    const int mainScreenWidth = QGuiApplication::primaryScreen()->geometry().width();

    // Pressed until the helper has the combination and takes the screen once.
    bool fired = false;
    for (int attempt = 0; attempt < 20 && !fired; ++attempt) {
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
        fired = TestSupport::waitUntil([] { return pendingCaptureCount() > 0; }, 2s);
    }
    ASSERT_TRUE(fired) << editor.log().toStdString();
    // Its wait window shows at the top right of the screen the capture was taken of.
    quint32 waitWindow = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (waitWindow = topRightWindowOf(helper, mainScreenWidth)) != 0; }, 30s))
        << requestsOf(cloud).toStdString() << windowsOf(helper).toStdString()
        << editor.log().toStdString();
    // The browser has the sign-in page and waits for the person.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return TestSupport::readFile(visited).contains("/oauth2/authorize"); }, 30s))
        << TestSupport::readFile(visited).toStdString();
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 0);
    {
        std::lock_guard lock(cloud.mutex);
        EXPECT_TRUE(cloud.published.isEmpty());
    }
    // What the window says, read from it alone.
    const TestSupport::WindowGeometry at = TestSupport::windowGeometry(waitWindow);
    QImage shot;
    QString said;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            shot = grabRoot().copy(at.x, at.y, at.width, at.height);
            said = EditorDesktop::recognisedText(shot);
            return said.contains(QStringLiteral("Sign in required")) &&
                   said.contains(QStringLiteral("Team Library"));
        },
        60s))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("browser"))) << said.toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/helper-sign-in-window.png"));
    TestSupport::writeFile(gate, "go");

    // The desktop hands the redirect to the editor, which passes it to the helper: one code
    // redeemed, the capture uploaded and published, the wait window gone.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            std::lock_guard lock(cloud.mutex);
            return !cloud.published.isEmpty();
        },
        60s))
        << TestSupport::readFile(visited).toStdString() << requestsOf(cloud).toStdString()
        << editor.log().toStdString();
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 1);
    {
        std::lock_guard lock(cloud.mutex);
        EXPECT_FALSE(QImage::fromData(cloud.uploaded, "PNG").isNull());
        EXPECT_TRUE(cloud.published.contains("\"DestinationId\":\"d1\""))
            << cloud.published.toStdString();
    }
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return topRightWindowOf(helper, mainScreenWidth) == 0; }, 15s));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !notifications.shown.isEmpty(); }, 30s));
    EXPECT_TRUE(notifications.shown.last().contains(QStringLiteral("published to Team")))
        << notifications.shown.last().toStdString();

    // Signed in now: the key again publishes with the sign-in the helper just made, and no
    // page asks for another.
    const int authorizePages = cloud.requestsTo(QStringLiteral("/oauth2/authorize"));
    const int publishes = cloud.requestsTo(QStringLiteral("/api/v1/publishes"));
    const qsizetype shown = notifications.shown.size();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+5")});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notifications.shown.size() > shown; }, 60s))
        << requestsOf(cloud).toStdString() << editor.log().toStdString();
    EXPECT_GT(cloud.requestsTo(QStringLiteral("/api/v1/publishes")), publishes);
    EXPECT_TRUE(notifications.shown.last().contains(QStringLiteral("published to Team")))
        << notifications.shown.last().toStdString();
    EXPECT_EQ(cloud.requestsTo(QStringLiteral("/oauth2/authorize")), authorizePages)
        << requestsOf(cloud).toStdString();
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 1);
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("refresh_token")), 0)
        << requestsOf(cloud).toStdString();
    EXPECT_EQ(topRightWindowOf(helper, mainScreenWidth), 0u) << windowsOf(helper).toStdString();
    EXPECT_TRUE(editor.quit(editorWindow));
}
