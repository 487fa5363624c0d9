/*
 * Turns the outcome of a share into something the user sees: a desktop notification for a result,
 * a warning alert for a failure. The three notification wrappers differ just in the type they hand
 * to displayNotification, which helps decide what a click does. Showing the alert, bringing the
 * editor forward and opening help go through callbacks that the application sets beforehand, and
 * each is tested before it is called.
 */
#include "QuorbitEditor/Sharing/OutputMessageManager.h"

#include "Common/Sharing/SharingManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/UserNotifications.h"

#include <QCoreApplication>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("OutputMessageManager", source);
}

} // namespace

OutputMessageManager& OutputMessageManager::sharedOutputMessageManager() {
    // The object is never deleted, so the callbacks below can hold this for as long as the process
    // lives.
    static OutputMessageManager* manager = new OutputMessageManager;
    return *manager;
}

Platform::UserNotifications& OutputMessageManager::notifications() {
    // Created on first use without a lock, which relies on the main-thread rule of the class.
    if (!m_notifications)
        m_notifications = new Platform::UserNotifications(Platform::Bundle::main().name());
    return *m_notifications;
}

void OutputMessageManager::displayNotification(const QString& message, const QString& title,
                                               const QString& type, const QString& url) {
    if (message.isEmpty())
        return;
    Platform::UserNotifications::Notification notification;
    notification.title = title;
    notification.body = message;
    notification.actions << qMakePair(
        QString::fromLatin1(Platform::UserNotifications::kDefaultAction), text("Open"));
    // An address wins over the type: a foregroundEditor message that has a url opens the url. With
    // no url and another type, such as General, a click does nothing.
    const bool foreground = url.isEmpty() && type == QLatin1String("foregroundEditor");
    notifications().deliver(notification, [this, url, foreground](const QString& key) {
        if (key != QLatin1String(Platform::UserNotifications::kDefaultAction))
            return;
        if (!url.isEmpty())
            SharingManager::openShareAddress(url);
        else if (foreground && m_activate)
            m_activate();
    });
}

void OutputMessageManager::displayGeneralNotification(const QString& message, const QString& title,
                                                      const QString& url) {
    displayNotification(message, title, text("General"), url);
}

void OutputMessageManager::displayForegroundActionNotification(const QString& message,
                                                               const QString& title,
                                                               const QString& url) {
    displayNotification(message, title, QStringLiteral("foregroundEditor"), url);
}

void OutputMessageManager::displayCompletionNotification(const QString& message,
                                                         const QString& title, const QString& url) {
    displayNotification(message, title, text("Share Completed"), url);
}

void OutputMessageManager::displayFailureWindow(const QString& message, const QString& title,
                                                const QString& redirect) {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Warning;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons =
        redirect.isEmpty() ? QStringList{text("OK")} : QStringList{text("OK"), text("Learn More")};
    if (!m_presenter) {
        Platform::log(QStringLiteral("A share failed with no window to tell: %@: %@"), title,
                      message);
        return;
    }
    m_presenter(alert, [this, redirect](int response) {
        // kFirstButtonReturn stands for OK, so + 1 is Learn More, the second button, which is in
        // the list just when redirect is set.
        if (!redirect.isEmpty() && response == Platform::Alert::kFirstButtonReturn + 1 &&
            m_redirect)
            m_redirect(redirect);
    });
}
