#pragma once

#include <QString>

#include <functional>

namespace Platform {
class Alert;
class UserNotifications;
} // namespace Platform

// The editor's messages about finished work: desktop notifications (a click opens their web
// address, reveals their file or brings the editor forward) and the failure alert. Main
// thread.
class OutputMessageManager {
public:
    static OutputMessageManager& sharedOutputMessageManager();

    // How an alert reaches the person: the editor window's sheet, set by the application.
    using AlertPresenter =
        std::function<void(const Platform::Alert& alert, std::function<void(int)> done)>;
    void setAlertPresenter(AlertPresenter presenter) { m_presenter = std::move(presenter); }
    // What "bring the editor forward" does, set by the application.
    void setEditorActivator(std::function<void()> activate) { m_activate = std::move(activate); }
    // What "Learn More" opens for a help tag.
    void setRedirectLauncher(std::function<void(const QString&)> launch) {
        m_redirect = std::move(launch);
    }

    // Nothing for an empty message.
    void displayNotification(const QString& message, const QString& title, const QString& type,
                             const QString& url);
    void displayGeneralNotification(const QString& message, const QString& title,
                                    const QString& url = {});
    void displayForegroundActionNotification(const QString& message, const QString& title,
                                             const QString& url = {});
    void displayCompletionNotification(const QString& message, const QString& title,
                                       const QString& url);
    // A warning: the title, the message; "OK" and "Learn More" when there is a help tag.
    void displayFailureWindow(const QString& message, const QString& title,
                              const QString& redirect);

private:
    OutputMessageManager() = default;
    Platform::UserNotifications& notifications();

    Platform::UserNotifications* m_notifications = nullptr;
    AlertPresenter m_presenter;
    std::function<void()> m_activate;
    std::function<void(const QString&)> m_redirect;
};
