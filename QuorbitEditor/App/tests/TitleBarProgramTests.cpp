// The right end of the built editor's menu bar as a person meets it on the test desktop: signed
// in on an earlier run it reads the account's name, a click opens the account pop-over whose Sign
// Out brings back "Sign in", a click on "Sign in" starts the browser sign-in, and the bell (and
// Help ▸ What's New?) opens the notifications pop-over on its page.
#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/tests/FakeCloudLibrary.h"
#include "Platform/Ipc/SecretStore.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/OnboardingDesktopSupport.h"
#include "QuorbitEditor/App/tests/SignInBrowser.h"
#include "TestSupport/KeyringDaemon.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;
using namespace OnboardingDesktop;
using namespace SignInBrowser;

namespace {

// The menu bar's line of the window: its top 40 rows.
QImage menuBarOf(quint32 window) {
    const QImage shot = screenshotOf(window);
    return shot.copy(0, 0, shot.width(), std::min(40, shot.height()));
}

// The bell: the first run of dark ink left of the account's label (whose word is at `word`),
// past a gap wider than the label's own spaces.
std::optional<QPoint> bellLeftOf(const QImage& bar, QPoint word) {
    const auto inkAt = [&](int x) {
        for (int y = std::max(0, word.y() - 9); y <= std::min(bar.height() - 1, word.y() + 9); ++y)
            if (QColor(bar.pixel(x, y)).lightness() < 120)
                return true;
        return false;
    };
    int x = word.x();
    // Through the label to the gap before it.
    int gap = 0;
    while (x > 0 && gap < 6) {
        gap = inkAt(x) ? 0 : gap + 1;
        --x;
    }
    while (x > 0 && !inkAt(x))
        --x;
    const int right = x;
    while (x > 0 && inkAt(x))
        --x;
    if (right - x < 4)
        return std::nullopt;
    return QPoint((x + right) / 2, word.y());
}

} // namespace

TEST(TitleBarProgram,
     TheAccountsNameOpensItsPopoverSignOutBringsBackSignInAndTheBellOpensTheNotifications) {
    TestSupport::KeyringDaemon keyring;
    ASSERT_TRUE(keyring.waitUntilReady());
    FakeCloudLibrary cloud{QString()};
    ASSERT_TRUE(Platform::SecretStore::store(
        VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom")),
        cloud.tokensOfAnEarlierSignIn(), QStringLiteral("Vistrel")));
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
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));

    EditorProcess editor({}, false, true);
    const quint32 window = waitForMainWindow(editor.pid());
    ASSERT_NE(window, 0u);

    // Signed in on the earlier run: the account's name at the menu bar's right end.
    QImage bar;
    std::optional<QPoint> name;
    ASSERT_TRUE(waitFor(
        [&] {
            bar = menuBarOf(window);
            name = placeOfWord(bar, QStringLiteral("Ada"));
            return name && name->x() > bar.width() / 2;
        },
        60s))
        << recognisedText(bar).toStdString() << editor.log().toStdString();
    const QRect frame = windowGeometry(window);
    clickOnScreen(frame.topLeft() + *name);
    QImage shot;
    QString said;
    ASSERT_TRUE(waitFor(
        [&] {
            return screenReads({QStringLiteral("Sign Out"), QStringLiteral("My Account")}, &shot,
                               &said);
        },
        30s))
        << said.toStdString();
    shot.copy(frame.adjusted(frame.width() / 2, 0, 0, -frame.height() / 2))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/title-bar-account-popover.png"));
    const std::optional<QPoint> out = placeOfWord(shot, QStringLiteral("Out"));
    ASSERT_TRUE(out.has_value()) << said.toStdString();
    clickOnScreen(*out);

    // Signed out: gone from the keyring, and the title bar offers the sign-in.
    std::optional<QPoint> signIn;
    ASSERT_TRUE(waitFor(
        [&] {
            bar = menuBarOf(window);
            signIn = placeOfWord(bar, QStringLiteral("Sign"), true);
            return signIn && signIn->x() > bar.width() / 2 &&
                   !placeOfWord(bar, QStringLiteral("Ada"));
        },
        30s))
        << recognisedText(bar).toStdString();
    EXPECT_FALSE(Platform::SecretStore::load(
                     VistrelCloud::keychainNameForEnvironment(QStringLiteral("custom")))
                     .has_value());
    bar.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/title-bar-signed-out.png"));

    // The bell opens the notifications pop-over on the page shown last (the first at first).
    const std::optional<QPoint> bell = bellLeftOf(bar, *signIn);
    ASSERT_TRUE(bell.has_value());
    clickOnScreen(frame.topLeft() + *bell);
    ASSERT_TRUE(waitFor(
        [&] {
            return screenReads({QStringLiteral("Getting"), QStringLiteral("New")}, &shot, &said);
        },
        30s))
        << said.toStdString();
    shot.copy(frame.adjusted(frame.width() / 2, 0, 0, -frame.height() / 2))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/title-bar-notifications-popover.png"));
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

    // Help ▸ What's New? opens it on the second page and keeps that page for the next opening.
    ASSERT_NO_FATAL_FAILURE(openHelpItem(editor.pid(), window, QStringLiteral("What's")));
    ASSERT_TRUE(waitFor(
        [&] {
            Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
            return defaults.integerForKey(QStringLiteral("lastOnboardingViewIndex")) == 1 &&
                   screenReads({QStringLiteral("Getting"), QStringLiteral("New")});
        },
        30s));
    ASSERT_NO_FATAL_FAILURE(closeThePanel(window));

    // "Sign in" starts the browser sign-in.
    clickOnScreen(frame.topLeft() + *signIn);
    ASSERT_TRUE(waitFor([&] { return TestSupport::readFile(visited).contains("authorize"); }, 30s))
        << TestSupport::readFile(visited).toStdString() << editor.log().toStdString();
    EXPECT_TRUE(editor.quit(window));
}
