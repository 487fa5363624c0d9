#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <QPushButton>

class KRVAccountMenuController;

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
    IdentityPopoverViewController(std::shared_ptr<KRVAccountMenuController> menuController,
                                  std::function<void(const QString& target)> redirect,
                                  QWidget* parent = nullptr);

    IdentityPopoverViewControllerDelegate* delegate = nullptr; // not owned

    void myAccountPressed();
    void signOutPressed();
    QPushButton* myAccountButton() const { return m_myAccount; }
    QPushButton* signOutButton() const { return m_signOut; }

private:
    std::shared_ptr<KRVAccountMenuController> m_menuController;
    std::function<void(const QString&)> m_redirect;
    QPointer<QPushButton> m_myAccount;
    QPointer<QPushButton> m_signOut;
};
