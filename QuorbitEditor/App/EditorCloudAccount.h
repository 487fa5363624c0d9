#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class EditorURLRouter;
class KRVAccount;
class KRVAccountMenuController;
class QAction;
class QMenuBar;
class QWidget;
class QUrl;

// The editor's side of the maker's cloud account: the cloud configured at launch, the
// account item of the Edit menu just above Preferences... ("Sign In..." or the account's
// name ▸ profile, My Account, Feedback, Sign Out), the browser sign-in it starts (its state
// issued by the URL router, which redeems the redirect), the signed-in links, and the other
// program's sign-ins and sign-outs heard over the session bus.
class EditorCloudAccount {
public:
    using Opener = std::function<bool(const QUrl& url)>;
    // `router` issues and redeems sign-in states; `window` carries the alerts.
    EditorCloudAccount(EditorURLRouter& router, QWidget* window, Opener opener);
    ~EditorCloudAccount();

    // Configures the cloud for the environment last used and observes the account.
    void configureKRVCloud();
    // Puts the account item into the Edit menu of `bar` (in place of an earlier one, else just
    // above Preferences...); nothing with "DisableProductLogin".
    void setupIdentityMenu(QMenuBar& bar);
    std::shared_ptr<KRVAccountMenuController> menuForIdentity() const { return m_menuController; }

    // "Sign In...": opens the account's authorize page in the browser.
    void signIn();
    // The status of the active account (1: signed out, a code may sign it in).
    int activeAccountStatus() const;
    void signInWithAuthorizationCode(const QString& code, const QString& state,
                                     std::function<void(bool ok, const QString& error)> completion);
    // Opens the signed-in link of a redirect tag ("krvidmyaccount", "vistrelmacfeedback").
    void redirectWithTarget(const QString& target);

private:
    void observeAccountStatus();

    EditorURLRouter& m_router;
    QPointer<QWidget> m_window;
    Opener m_opener;
    std::shared_ptr<KRVAccountMenuController> m_menuController;
    QPointer<QAction> m_myAccount;
    QPointer<QAction> m_feedback;
    Platform::ObserverToken m_otherProgram;
    Platform::ObserverToken m_cloudChanged;
    QPointer<QMenuBar> m_bar;
    QMetaObject::Connection m_statusObservation;
};
