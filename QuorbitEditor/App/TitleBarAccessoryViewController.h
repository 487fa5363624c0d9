#pragma once

#include "Libraries/KorvaneKit/KRVPopover.h"
#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/App/OnboardingPanel.h"
#include "QuorbitEditor/Preferences/IdentityPopoverViewController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AnimatedTutorialLauncher;
class KRVAccountMenuController;
class QLabel;
class QMainWindow;
class QToolButton;

// The right end of the editor window's menu bar (Qt has no title-bar accessories): the
// notifications button, whose pop-over holds the onboarding panel, and the account button,
// which reads "Sign in" and starts the sign-in, or reads the account's name and opens the
// account pop-over.
class TitleBarAccessoryViewController : public QWidget,
                                        public IdentityPopoverViewControllerDelegate {
public:
    struct Services {
        // The account's menu controller (none without an account, as with "DisableProductLogin").
        std::function<std::shared_ptr<KRVAccountMenuController>()> menuForIdentity;
        // Opens the signed-in link of a redirect tag ("krvidmyaccount").
        std::function<void(const QString& target)> redirect;
    };

    explicit TitleBarAccessoryViewController(Services services);
    ~TitleBarAccessoryViewController() override;

    // Into the window's menu bar corner, once; a second install is ignored.
    void installTitlebarAccessoryViewControllerIntoWindow(QMainWindow& window);
    void uninstallTitlebarAccessoryViewController();
    bool installed() const { return m_installed; }

    // Opens the notifications pop-over on a page (0 Getting Started, 1 What's New).
    void displayPopoverForSegment(int page);
    void displayPopover() { displayPopoverForSegment(0); }
    void showInProductNotifications(QWidget* sender);
    void identityPressed();
    void updateIdentitySigninStatus();
    void updateUI();

    void closePopOver() override;
    void setPointerColorWithColor(const QColor& color);

    QToolButton* inProductNotificationButton() const { return m_notifications; }
    QWidget* identityButton() const { return m_identityButton; }
    QLabel* identityLabel() const { return m_identityLabel; }
    KRVPopover* inProductMessagingPopover() const { return m_messagingPopover; }
    KRVPopover* identityPopover() const { return m_identityPopover; }

    QColor panelBackgroundColor() const;

    // The hint orb over the notifications button while the onboarding is new to the user and
    // "autoShowOnboarding" is on; a click on it opens Getting Started and it does not come back.
    void displayAttentionOrbIfNeeded();
    // The editor window closes: the orb goes (and comes again at the next showing).
    void windowIsClosing();
    AnimatedTutorialLauncher* animatedTutorialButton() const {
        return m_animatedTutorialButton.get();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void popoverDidClose();

    Services m_services;
    bool m_installed = false;
    QToolButton* m_notifications = nullptr;
    QWidget* m_identityButton = nullptr;
    QLabel* m_identityLabel = nullptr;
    QLabel* m_arrowImage = nullptr;
    QPointer<KRVPopover> m_messagingPopover;
    QPointer<KRVPopover> m_identityPopover;
    OnboardingPanel m_onboarding;
    Platform::ObserverToken m_themeObservation;
    Platform::ObserverToken m_accountObservation;
    std::unique_ptr<AnimatedTutorialLauncher> m_animatedTutorialButton;
    QPointer<QMainWindow> m_window;
};
