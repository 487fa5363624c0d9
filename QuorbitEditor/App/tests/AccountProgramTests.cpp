// The cloud account as its user meets it in the built editor: Edit ▸ Sign In... opens the
// browser (a script of the test that follows the fake cloud's authorize page and hands the
// redirect it names to the desktop through gio, as browsers do), the desktop starts
// the editor with the redirect, the running editor redeems it, and the Edit menu shows the
// account's name; Sign Out there forgets it in the keyring.
#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/tests/FakeCloud.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "TestSupport/KeyringDaemon.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;

namespace {

// The editor's desktop entry, with the built program, in the test's own data folder; the
// desktop's default for the sign-in scheme.
void registerTheEditorForItsScheme() {
    const auto folder = [](const char* variable, const char* fallback) {
        const QString set = qEnvironmentVariable(variable);
        return set.isEmpty() ? QDir::homePath() + QLatin1String(fallback) : set;
    };
    const QString applications = folder("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/applications");
    QDir().mkpath(applications);
    QByteArray entry = TestSupport::readFile(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../share/applications/com.Korvane.Vistrel2019.desktop"));
    entry.replace("Exec=Vistrel2019 %U", "Exec=" + QFileInfo(EditorProcess::path()).canonicalFilePath().toUtf8() + " %U");
    TestSupport::writeFile(applications + QStringLiteral("/com.Korvane.Vistrel2019.desktop"), entry);
    const QString config = folder("XDG_CONFIG_HOME", "/.config");
    QDir().mkpath(config);
    TestSupport::writeFile(config + QStringLiteral("/mimeapps.list"),
                           "[Default Applications]\n"
                           "x-scheme-handler/com.korvane.vistrel2019=com.Korvane.Vistrel2019.desktop\n");
}

// A browser that follows the sign-in page to its redirect and hands that to the desktop.
QString writeBrowser(const TestSupport::TemporaryFolder& tools, const QString& visited) {
    const QString browser = tools.file(QStringLiteral("browser"));
    TestSupport::writeFile(browser, QStringLiteral(R"(#!/usr/bin/env python3
import os, subprocess, sys, urllib.error, urllib.request
class Stay(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None
location = None
try:
    urllib.request.build_opener(Stay).open(sys.argv[1], timeout=20)
except urllib.error.HTTPError as error:
    location = error.headers.get("Location")
with open("%1", "a") as log:
    log.write(sys.argv[1] + "\n" + repr({k: v for k, v in os.environ.items() if k.startswith("XDG")}) + "\n")
    if location:
        log.write(location + "\n")
        log.flush()
        subprocess.Popen(["gio", "open", location], stdout=log, stderr=log)
)")
                                        .arg(visited)
                                        .toUtf8());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return browser;
}

// Opens the Edit menu of the window by a click on its title (Alt+E would reach Effects too)
// and answers what a reader finds on the screen then.
QString editMenuText(quint32 window, QImage* shot = nullptr) {
    TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
    // The menu bar's "Edit" wherever the window is: the topmost such word on the screen.
    const QImage screen = screenshot();
    const std::optional<QPoint> title = placeOfWord(screen.copy(0, 0, screen.width(), screen.height() / 4),
                                                    QStringLiteral("Edit"));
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

void closeMenus() { TestSupport::runTool("xdotool", {"key", "Escape", "Escape"}); }

} // namespace

TEST(AccountProgram, SignInThroughTheBrowserShowsTheAccountInTheEditMenuAndSignOutForgetsIt) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    FakeCloud cloud;
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setObject(QStringLiteral("custom"), QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
    shared.setObject(cloud.environmentSettings(), QLatin1String(VistrelCloud::kCustomEnvironmentKey));
    shared.synchronize();
    registerTheEditorForItsScheme();
    TestSupport::TemporaryFolder tools;
    const QString visited = tools.file(QStringLiteral("visited"));
    qputenv("BROWSER", writeBrowser(tools, visited).toLocal8Bit());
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
    ASSERT_TRUE(waitFor([&] { return cloud.tokenExchanges(QStringLiteral("authorization_code")) == 1; }, 30s))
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
    const std::optional<QPoint> name = placeOfWord(menu, QStringLiteral("Ada"));
    ASSERT_TRUE(name.has_value());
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
    withSubmenu.copy(windowGeometry(window).adjusted(0, 0, 300, 0)).save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/account-menu.png"));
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
