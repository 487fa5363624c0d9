#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVCloudProfileClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;

// The account's menu item: "Sign In..." while signed out; signed in, a submenu titled with
// the account's name holding the profile line, the caller's items and "Sign Out". Follows the
// account's status and posts "AccountMenuControllerDidUpdateViews" (object: the controller)
// after each change. Main thread.
class KRVAccountMenuController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kDidUpdateViewsNotification =
        "AccountMenuControllerDidUpdateViews";

    // The items stay the caller's; the controller shows them in its submenu.
    static std::shared_ptr<KRVAccountMenuController>
    controllerWithAccount(std::shared_ptr<KRVAccount> account, QWidget* accessoryView,
                          QList<QAction*> menuItems,
                          std::shared_ptr<KRVCloudProfileClient> profileClient);
    ~KRVAccountMenuController() override;

    // What "Sign In..." runs (the program's browser sign-in).
    void setSignInHandler(std::function<void()> handler) { m_signIn = std::move(handler); }
    // What runs after "Sign Out" signed the account out.
    void setSignedOutHandler(std::function<void()> handler) { m_signedOut = std::move(handler); }

    QAction* profileMenuItem() const { return m_item; }
    KRVProfile currentProfile() const;
    QWidget* accessoryView() const { return m_accessory; }
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }

    // The profile area's lines and its sign-out (the account pop-over's).
    QString currentProfileName() const { return currentProfile().name; }
    QString currentProfileEmail() const { return currentProfile().email; }
    void accountShouldSignOut();

private:
    KRVAccountMenuController(std::shared_ptr<KRVAccount> account, QWidget* accessoryView,
                             QList<QAction*> items,
                             std::shared_ptr<KRVCloudProfileClient> profileClient);
    void updateViews();
    void refreshProfile();

    std::shared_ptr<KRVAccount> m_account;
    QPointer<QWidget> m_accessory;
    QList<QPointer<QAction>> m_items;
    std::shared_ptr<KRVCloudProfileClient> m_profileClient;
    QAction* m_item = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_profileLine = nullptr;
    QAction* m_signOut = nullptr;
    KRVProfile m_fetched;
    std::function<void()> m_signIn;
    std::function<void()> m_signedOut;
};
