// The cloud account as its user meets it in the built editor: Edit ▸ Sign In... opens the
// browser (a script of the test that follows the fake cloud's authorize page and hands the
// redirect it names to the desktop through gio, as browsers do), the desktop starts
// the editor with the redirect, the running editor redeems it, and the Edit menu shows the
// account's name; Sign Out there forgets it in the keyring. Share ▸ Plendor while signed out
// shows the wait panel, signs in through the same browser and publishes the capture. Preferences
// ▸ Outputs ▸ the Plendor output lists the account's destinations, reads them again on Refresh,
// opens the library's page on Add Destination... and keeps the one picked.
#include "Common/Cloud/VistrelCloud.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/tests/FakeCloudLibrary.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/SignInBrowser.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/KeyringDaemon.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;
using namespace SignInBrowser;

namespace {

// Opens the Edit menu of the window by a click on its title (Alt+E would reach Effects too)
// and answers what a reader finds on the screen then.
QString editMenuText(quint32 window, QImage* shot = nullptr) {
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
    // The menu bar's "Edit" wherever the window is: the topmost such word on the screen.
    const QImage screen = screenshot();
    const std::optional<QPoint> title =
        placeOfWord(screen.copy(0, 0, screen.width(), screen.height() / 4), QStringLiteral("Edit"));
    if (!title) {
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        screen.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/account-no-edit-menu.png"));
        return {};
    }
    clickOnScreen(*title);
    QString text;
    waitFor(
        [&] {
            const QImage now = screenshot();
            text = recognisedText(now);
            if (shot)
                *shot = now;
            return text.contains(QStringLiteral("Preferences"));
        },
        15s);
    return text;
}

void closeMenus() {
    TestSupport::runTool("xdotool", {"key", "Escape", "Escape"});
}

} // namespace

TEST(AccountProgram, SignInThroughTheBrowserShowsTheAccountInTheEditMenuAndSignOutForgetsIt) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    FakeCloud cloud;
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QStringLiteral("custom"),
                     QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    shared.setObject(cloud.environmentSettings(),
                     QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    shared.synchronize();
    registerTheEditorForItsScheme();
    TestSupport::TemporaryFolder tools;
    const QString visited = tools.file(QStringLiteral("visited"));
    TestSupport::openWebAddressesWith(tools, writeBrowser(tools, visited));
    const QString keychain = VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom"));

    EditorProcess editor({}, false, true);
    const quint32 window = waitForMainWindow(editor.pid());
    ASSERT_NE(window, 0u);

    // Signed out: the item just above Preferences... reads "Sign In...".
    QImage menu;
    QString signedOut;
    ASSERT_TRUE(waitFor(
        [&] {
            signedOut = editMenuText(window, &menu);
            if (signedOut.contains(QStringLiteral("Sign In")))
                return true;
            closeMenus();
            return false;
        },
        60s))
        << signedOut.toStdString();
    const std::optional<QPoint> signIn = placeOfWord(menu, QStringLiteral("Sign"));
    ASSERT_TRUE(signIn.has_value()) << signedOut.toStdString();
    clickOnScreen(*signIn);

    // The browser went to the authorize page with PKCE; the redirect came back to the
    // editor, which redeemed it once and read the profile.
    ASSERT_TRUE(waitFor(
        [&] { return cloud.tokenExchanges(QStringLiteral("authorization_code")) == 1; }, 30s))
        << TestSupport::readFile(visited).toStdString() << editor.log().toStdString();
    EXPECT_EQ(cloud.challengeMethod(), QStringLiteral("S256"));
    // Within 5 s of the exchange the account keeps its tokens in the keyring, and the same
    // step of the editor puts its name into the menu.
    ASSERT_TRUE(waitFor([&] { return Platform::SecretStore::load(keychain).has_value(); }, 5s));
    EXPECT_TRUE(Platform::SecretStore::load(keychain)->contains(cloud.accessToken().toUtf8()));
    QString signedIn;
    ASSERT_TRUE(waitFor(
        [&] {
            signedIn = editMenuText(window, &menu);
            if (signedIn.contains(QStringLiteral("Ada Example")))
                return true;
            closeMenus();
            return false;
        },
        60s))
        << signedIn.toStdString();
    EXPECT_FALSE(signedIn.contains(QStringLiteral("Sign In"))) << signedIn.toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    // The name in the open menu, below the menu bar (whose right end shows it too).
    const int belowBar = windowGeometry(window).top() + 30;
    std::optional<QPoint> name = placeOfWord(
        menu.copy(0, belowBar, menu.width(), menu.height() - belowBar), QStringLiteral("Ada"));
    ASSERT_TRUE(name.has_value());
    *name += QPoint(0, belowBar);
    clickOnScreen(*name);
    QString submenu;
    QImage withSubmenu;
    ASSERT_TRUE(waitFor(
        [&] {
            withSubmenu = screenshot();
            submenu = recognisedText(withSubmenu);
            return submenu.contains(QStringLiteral("Sign Out"));
        },
        15s))
        << submenu.toStdString();
    withSubmenu.copy(windowGeometry(window).adjusted(0, 0, 300, 0))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/account-menu.png"));
    EXPECT_TRUE(submenu.contains(QStringLiteral("My Account"))) << submenu.toStdString();
    EXPECT_TRUE(submenu.contains(QStringLiteral("Feedback"))) << submenu.toStdString();
    const std::optional<QPoint> out = placeOfWord(withSubmenu, QStringLiteral("Out"));
    ASSERT_TRUE(out.has_value());
    clickOnScreen(*out);

    // Signed out: gone from the keyring, and the menu offers the sign-in again.
    ASSERT_TRUE(waitFor([&] { return !Platform::SecretStore::load(keychain).has_value(); }, 10s));
    QString again;
    ASSERT_TRUE(waitFor(
        [&] {
            again = editMenuText(window);
            if (again.contains(QStringLiteral("Sign In")))
                return true;
            closeMenus();
            return false;
        },
        30s))
        << again.toStdString();
    closeMenus();
    EXPECT_TRUE(editor.quit(window));
}

// A person whose keyring would ask for a password (locked, or none made yet) signs in: the editor
// asks for none, keeps the sign-in for the run and its alert names what the keyring is, since
// each asks for its own remedy.
TEST(AccountProgram, ASignInTheKeyringDoesNotKeepSaysWhyInTheAlert) {
    using Keyring = TestSupport::KeyringDaemon::Keyring;
    const struct {
        const char* name;
        Keyring keyring;
        const char* says;
    } cases[] = {{"locked", Keyring::kLocked, "keyring is locked"},
                 {"none yet", Keyring::kNone, "No default keyring"}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TestSupport::KeyringDaemon keyring(each.keyring);
        ASSERT_TRUE(keyring.waitUntilReady());
        FakeCloud cloud;
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setObject(QStringLiteral("custom"),
                         QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
        shared.setObject(cloud.environmentSettings(),
                         QLatin1String(VistrelCloud::kCustomEnvironmentKey));
        shared.synchronize();
        registerTheEditorForItsScheme();
        TestSupport::TemporaryFolder tools;
        const QString visited = tools.file(QStringLiteral("visited"));
        TestSupport::openWebAddressesWith(tools, writeBrowser(tools, visited));

        EditorProcess editor({}, false, true);
        const quint32 window = waitForMainWindow(editor.pid());
        ASSERT_NE(window, 0u);
        QImage menu;
        QString signedOut;
        ASSERT_TRUE(waitFor(
            [&] {
                signedOut = editMenuText(window, &menu);
                if (signedOut.contains(QStringLiteral("Sign In")))
                    return true;
                closeMenus();
                return false;
            },
            60s))
            << signedOut.toStdString();
        const std::optional<QPoint> signIn = placeOfWord(menu, QStringLiteral("Sign"));
        ASSERT_TRUE(signIn.has_value()) << signedOut.toStdString();
        const QList<quint32> before = visibleWindowsOfProcess(editor.pid());
        clickOnScreen(*signIn);
        ASSERT_TRUE(waitFor(
            [&] { return cloud.tokenExchanges(QStringLiteral("authorization_code")) == 1; }, 30s))
            << TestSupport::readFile(visited).toStdString() << editor.log().toStdString();

        // The alert, read off the screen as the person reads it.
        QImage shot;
        QString said;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const quint32 shown : visibleWindowsOfProcess(editor.pid())) {
                    if (before.contains(shown))
                        continue;
                    shot = screenshotOf(shown);
                    said = recognisedText(shot).simplified();
                    if (said.contains(QStringLiteral("signed in only")))
                        return true;
                }
                return false;
            },
            60s))
            << said.toStdString() << editor.log().toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(each.says))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("running"))) << said.toStdString();
        EXPECT_EQ(keyring.prompter()->promptsBegun(), 0);
        if (each.keyring == Keyring::kLocked) {
            QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
            shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/account-keyring-locked.png"));
        }
        TestSupport::runTool("xdotool", {"key", "Return"});
        EXPECT_TRUE(editor.quit(window));
    }
}

namespace {

// What the cloud was asked, in order: for a failure's message.
QString requestsOf(const FakeCloud& cloud) {
    QStringList lines;
    for (const auto& request : cloud.server.requestLog())
        lines << request.path();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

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

} // namespace

TEST(AccountProgram, ShareToPlendorSignedOutShowsTheWaitPanelSignsInAndPublishesTheShownCapture) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    const QString name = QStringLiteral("2026-12-27_23-30-00");
    FakeCloudLibrary cloud(name + QStringLiteral(".png"));
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QStringLiteral("custom"),
                     QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    shared.setObject(cloud.environmentSettings(),
                     QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    shared.synchronize();
    registerTheEditorForItsScheme();
    TestSupport::TemporaryFolder tools;
    const QString visited = tools.file(QStringLiteral("visited"));
    const QString gate = tools.file(QStringLiteral("signed-in"));
    TestSupport::openWebAddressesWith(tools, writeBrowser(tools, visited, gate));
    ASSERT_FALSE(addPlendorOutput().isEmpty())
        << "the Plendor plug-in is not in " << OutputManager::pluginInstallPath().toStdString();

    QuorbitDocument::registerAll();
    const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    QDir().mkpath(autosave);
    const QString project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
    ASSERT_TRUE(writePlainProject(project, QSize(320, 200), QColor(30, 140, 90)).isEmpty());
    EditorProcess editor({project}, false, true);
    quint32 window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = windowNamed(editor.pid(), name)) != 0; }, 60s));

    // Share ▸ the first output (the only one); half a second after the panel, the sign-in
    // page opens in the browser.
    ASSERT_TRUE(chooseFromMenu(editor.pid(), window, QStringLiteral("alt+s")))
        << editor.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return !TestSupport::readFile(visited).isEmpty(); }, 30s))
        << editor.log().toStdString();

    // The browser waits for the person: the editor's panel asks them to finish there.
    quint32 panelWindow = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            return (panelWindow = windowNamed(editor.pid(), QStringLiteral("Vistrel2019"))) != 0;
        },
        30s));
    QImage panel;
    QString said;
    // Read from the panel alone: the whole screen takes the reader too long on a busy machine.
    ASSERT_TRUE(waitFor(
        [&] {
            panel = screenshot();
            said = recognisedText(panel.copy(windowGeometry(panelWindow)));
            return said.contains(QStringLiteral("Sign in required")) &&
                   said.contains(QStringLiteral("Team Library"));
        },
        90s))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("browser"))) << said.toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    panel.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/plendor-sign-in-panel.png"));
    TestSupport::writeFile(gate, "go");

    // Signed in through the redirect the desktop handed the editor; then uploaded, published.
    ASSERT_TRUE(waitFor(
        [&] {
            std::lock_guard lock(cloud.mutex);
            return !cloud.published.isEmpty();
        },
        60s))
        << TestSupport::readFile(visited).toStdString() << requestsOf(cloud).toStdString()
        << editor.log().toStdString()
        << (screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/plendor-not-published.png"))
                ? ""
                : "");
    EXPECT_EQ(cloud.tokenExchanges(QStringLiteral("authorization_code")), 1);
    {
        std::lock_guard lock(cloud.mutex);
        const QImage uploaded = QImage::fromData(cloud.uploaded, "PNG");
        EXPECT_EQ(uploaded.size(), QSize(320, 200));
        EXPECT_EQ(uploaded.pixelColor(160, 100).rgb(), QColor(30, 140, 90).rgb());
        EXPECT_TRUE(cloud.published.contains("\"DestinationId\":\"d1\""))
            << cloud.published.toStdString();
    }
    ASSERT_TRUE(waitFor([&] { return !notifications.shown.isEmpty(); }, 30s))
        << editor.log().toStdString();
    EXPECT_TRUE(notifications.shown.last().contains(QStringLiteral("published to Team")))
        << notifications.shown.last().toStdString();
    // The wait panel is gone, and a click on the notification opens the published address.
    EXPECT_TRUE(waitFor(
        [&] { return windowNamed(editor.pid(), QStringLiteral("Vistrel2019")) == 0; }, 15s));
    ASSERT_TRUE(notifications.actionKeys.last().contains(QStringLiteral("default")));
    notifications.invoke(quint32(notifications.shown.size()), QStringLiteral("default"));
    EXPECT_TRUE(waitFor(
        [&] { return TestSupport::readFile(visited).contains("https://share.invalid/p/pub-1"); },
        15s))
        << TestSupport::readFile(visited).toStdString();
    QFile::remove(project);
    EXPECT_TRUE(editor.quit(window));
}

TEST(AccountProgram,
     ThePlendorOutputsSettingsListTheDestinationsRefreshAndOpenTheAddDestinationPage) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    FakeCloudLibrary cloud{QString()};
    // Signed in on an earlier run.
    ASSERT_TRUE(Platform::SecretStore::store(
        VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom")),
        cloud.tokensOfAnEarlierSignIn(), QStringLiteral("Vistrel")));
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QStringLiteral("custom"),
                     QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    shared.setObject(cloud.environmentSettings(),
                     QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    shared.synchronize();
    TestSupport::TemporaryFolder tools;
    const QString visited = tools.file(QStringLiteral("visited"));
    TestSupport::openWebAddressesWith(tools, writeBrowser(tools, visited));
    const QString guid = addPlendorOutput();
    ASSERT_FALSE(guid.isEmpty()) << "the Plendor plug-in is not in "
                                 << OutputManager::pluginInstallPath().toStdString();

    EditorProcess editor({}, false, true);
    const quint32 window = waitForMainWindow(editor.pid());
    ASSERT_NE(window, 0u);

    // Edit ▸ Preferences... (its key), then the Outputs pane: the only output is chosen, and
    // its settings list the account's destinations.
    quint32 preferences = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            keyTo(window, QStringLiteral("ctrl+comma"));
            return waitFor(
                [&] {
                    for (const quint32 id : visibleWindowsOfProcess(editor.pid()))
                        if (id != window)
                            preferences = id;
                    return preferences != 0;
                },
                5s);
        },
        60s))
        << editor.log().toStdString();
    QRect at;
    QImage shot;
    QString said;
    ASSERT_TRUE(waitFor(
        [&] {
            if (windowName(preferences) != QLatin1String("Outputs")) {
                at = windowGeometry(preferences);
                if (const std::optional<QPoint> tab =
                        placeOfWord(screenshot().copy(at), QStringLiteral("Outputs")))
                    clickOnScreen(at.topLeft() + *tab);
                return false;
            }
            at = windowGeometry(preferences);
            shot = screenshot().copy(at);
            said = recognisedText(shot);
            return said.contains(QStringLiteral("Clients")) &&
                   said.contains(QStringLiteral("Refresh"));
        },
        90s))
        << said.toStdString() << editor.log().toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Team"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Add Destination"))) << said.toStdString();
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/plendor-settings.png"));

    // Refresh reads the destinations again.
    const int lists = cloud.requestsTo(QStringLiteral("/api/v1/destinations"));
    const std::optional<QPoint> refresh = placeOfWord(shot, QStringLiteral("Refresh"));
    ASSERT_TRUE(refresh.has_value()) << said.toStdString();
    clickOnScreen(at.topLeft() + *refresh);
    EXPECT_TRUE(waitFor(
        [&] { return cloud.requestsTo(QStringLiteral("/api/v1/destinations")) > lists; }, 30s))
        << requestsOf(cloud).toStdString();
    // Add Destination... opens the cloud library's page for it in the browser.
    const std::optional<QPoint> add = placeOfWord(shot, QStringLiteral("Add"));
    ASSERT_TRUE(add.has_value()) << said.toStdString();
    clickOnScreen(at.topLeft() + *add);
    EXPECT_TRUE(
        waitFor([&] { return TestSupport::readFile(visited).contains("/Destinations/List"); }, 30s))
        << TestSupport::readFile(visited).toStdString();

    // The person picks "Clients"; the output publishes there once the window closes.
    std::optional<QPoint> clients;
    ASSERT_TRUE(waitFor(
        [&] {
            return (clients = placeOfWord(screenshot().copy(at), QStringLiteral("Clients")))
                .has_value();
        },
        60s));
    clickOnScreen(at.topLeft() + *clients);
    const auto chosen = [&] {
        OutputManager::Options options;
        options.groupFolder = URLVistrelDirectories::vistrelSharedGroupContainerURL();
        options.pluginsFolder = OutputManager::pluginInstallPath();
        OutputManager outputs(options);
        const KRVSharingProfileRef profile = outputs.profileManager().profileForGuid(guid);
        return profile ? profile->settings.value(QStringLiteral("destinationID")).toString()
                       : QString();
    };
    ASSERT_TRUE(waitFor(
        [&] {
            if (windowNamed(editor.pid(), QStringLiteral("Outputs")) != 0)
                keyTo(preferences, QStringLiteral("Escape"));
            return windowNamed(editor.pid(), QStringLiteral("Outputs")) == 0 &&
                   chosen() == QLatin1String("d2");
        },
        60s))
        << chosen().toStdString();
    EXPECT_TRUE(editor.quit(window));
}
