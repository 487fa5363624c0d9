#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <QPushButton>

// Until the cloud account framework exists: what the account pop-over needs of its account
// menu controller.
class AccountMenuControllerStandIn {
public:
    virtual ~AccountMenuControllerStandIn() = default;
    // The signed-in account's name and address, as the profile area shows them.
    virtual QString currentProfileName() const = 0;
    virtual QString currentProfileEmail() const = 0;
    // The framework signs the account out.
    virtual void accountShouldSignOut() = 0;
};

class IdentityPopoverViewControllerDelegate {
public:
    virtual ~IdentityPopoverViewControllerDelegate() = default;
    virtual void closePopOver() = 0;
};

// The content of the account pop-over: the profile, My Account and Sign Out.
class IdentityPopoverViewController : public QWidget {
    Q_OBJECT
public:
    // `redirect` opens the signed-in link of a target ("krvidmyaccount").
    IdentityPopoverViewController(std::shared_ptr<AccountMenuControllerStandIn> menuController,
                                  std::function<void(const QString& target)> redirect, QWidget* parent = nullptr);

    IdentityPopoverViewControllerDelegate* delegate = nullptr; // not owned

    void myAccountPressed();
    void signOutPressed();
    QPushButton* myAccountButton() const { return m_myAccount; }
    QPushButton* signOutButton() const { return m_signOut; }

private:
    std::shared_ptr<AccountMenuControllerStandIn> m_menuController;
    std::function<void(const QString&)> m_redirect;
    QPointer<QPushButton> m_myAccount;
    QPointer<QPushButton> m_signOut;
};
