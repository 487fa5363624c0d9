// The editor's account item in its Edit menu and the sign-in it starts.
#include "Common/Cloud/VistrelCloud.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/CommandRouter.h"
#include "QuorbitEditor/App/EditorCloudAccount.h"
#include "QuorbitEditor/App/EditorMenus.h"
#include "QuorbitEditor/Shell/EditorURLRouter.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Finds the menu by object name, not by its visible title. Separators are listed as "-", so an
// index here is a position in the menu: a separator between two items would make them two apart,
// not one.
QStringList editMenuTitles(QMenuBar& bar) {
    QStringList titles;
    for (QAction* top : bar.actions())
        if (QMenu* menu = top->menu<QMenu*>(); menu && menu->objectName() == QLatin1String("Edit"))
            for (QAction* item : menu->actions())
                titles << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return titles;
}

// Looks through the direct items of each top menu, not into submenus, and returns the first exact
// match. The result is null when nothing matches, so a caller that triggers it at once relies on
// the title being there.
QAction* itemTitled(QMenuBar& bar, const QString& title) {
    for (QAction* top : bar.actions())
        if (QMenu* menu = top->menu<QMenu*>())
            for (QAction* item : menu->actions())
                if (item->text() == title)
                    return item;
    return nullptr;
}

// Accounts made here keep a reference to `router` and an opener that writes to `opened` through
// `this`, so an account must be gone before its fixture is.
struct Fixture {
    Platform::CommandRouter commands;
    QMenuBar bar;
    EditorURLRouter router{EditorURLRouter::Services{}, EditorURLRouter::Configuration{}};
    QList<QUrl> opened;
    Fixture() {
        EditorMenus::build(bar, commands);
        // Recorded alerts are shared by all fixtures; clearing them lets a test count from zero
        // even while an earlier fixture is still alive.
        Platform::Alert::clearRecordedAlerts();
        Platform::Alert::setTestScript(
            [](const Platform::Alert&) { return Platform::Alert::Answer{}; });
    }
    ~Fixture() { Platform::Alert::setTestScript({}); }
    // The settings are written before the account is built and configured. The custom environment
    // is stored whichever one is named, so "live" must find no client even with client-7 in the
    // store.
    std::unique_ptr<EditorCloudAccount> account(const QString& environment) {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.setObject(environment, QLatin1String(VistrelCloud::kLastUsedEnvironmentKey));
        shared.setObject(
            QVariantMap{{QStringLiteral("accountURL"), QStringLiteral("http://127.0.0.1:9")},
                        {QStringLiteral("storageURL"), QStringLiteral("http://127.0.0.1:9")},
                        {QStringLiteral("libraryURL"), QStringLiteral("http://127.0.0.1:9")},
                        {QStringLiteral("clientID"), QStringLiteral("client-7")}},
            QLatin1String(VistrelCloud::kCustomEnvironmentKey));
        // Stands in for the browser: the address is kept for the test to read and reported as
        // opened.
        auto made = std::make_unique<EditorCloudAccount>(router, nullptr, [this](const QUrl& url) {
            opened << url;
            return true;
        });
        made->configureKRVCloud();
        return made;
    }
};

} // namespace

TEST(EditorCloudAccount, TheItemSitsAbovePreferencesAndSignsInOnlyWithAClient) {
    Fixture f;
    // The maker's environments have no client id in this build: nothing starts, and it says so.
    auto live = f.account(QStringLiteral("live"));
    live->setupIdentityMenu(f.bar);
    const QStringList titles = editMenuTitles(f.bar);
    // -1 when the item is missing; the assertion then ends the test before the null action could
    // be triggered.
    const qsizetype at = titles.indexOf(QStringLiteral("Sign In..."));
    ASSERT_GE(at, 0) << titles.join(QStringLiteral(", ")).toStdString();
    // `value` gives an empty string past the end, so an item placed last fails here instead of
    // reading out of range.
    EXPECT_EQ(titles.value(at + 1), QStringLiteral("Preferences..."));
    itemTitled(f.bar, QStringLiteral("Sign In..."))->trigger();
    EXPECT_TRUE(f.opened.isEmpty());
    // Asserted, because `first()` below needs a non-empty list.
    ASSERT_EQ(Platform::Alert::recordedAlerts().size(), 1);
    EXPECT_EQ(Platform::Alert::recordedAlerts().first().informativeText,
              QStringLiteral("Signing in is not set up in this build."));

    // Set up again (another cloud) the item is replaced where it was, not added.
    live->setupIdentityMenu(f.bar);
    EXPECT_EQ(editMenuTitles(f.bar).count(QStringLiteral("Sign In...")), 1);
    // The whole list is compared: the count alone would miss an item that moved or a separator
    // added on the second call.
    EXPECT_EQ(editMenuTitles(f.bar), titles);
    live.reset();

    // With a client, the browser gets the authorize page with a state the router will redeem.
    Fixture g;
    auto custom = g.account(QStringLiteral("custom"));
    custom->setupIdentityMenu(g.bar);
    itemTitled(g.bar, QStringLiteral("Sign In..."))->trigger();
    ASSERT_EQ(g.opened.size(), 1);
    const QUrlQuery query(g.opened.first());
    EXPECT_EQ(g.opened.first().path(), QStringLiteral("/oauth2/authorize"));
    // Each fixture has its own router, so the state must have been registered with the one this
    // account was given.
    EXPECT_TRUE(g.router.signInStates().owns(query.queryItemValue(QStringLiteral("state"))));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("client-7"));
    EXPECT_TRUE(Platform::Alert::recordedAlerts().isEmpty());
    custom.reset();

    // "DisableProductLogin": no account item at all.
    Fixture h;
    // Set before the menu is set up. The store outlives the fixture, so the key is removed below;
    // the check between is an EXPECT, which lets that removal run even when it fails.
    Platform::UserDefaults::standardUserDefaults().setBool(
        true, QLatin1String(Constants::disableProductLogin));
    auto disabled = h.account(QStringLiteral("live"));
    disabled->setupIdentityMenu(h.bar);
    EXPECT_FALSE(editMenuTitles(h.bar).contains(QStringLiteral("Sign In...")));
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
        QLatin1String(Constants::disableProductLogin));
    VistrelSharedUserDefaults::standardUserDefaults().removeObjectForKey(
        QLatin1String(VistrelCloud::kCustomEnvironmentKey));
}
