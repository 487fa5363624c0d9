/*
 * Sends notifications to the desktop's server and hands the user's choice back to the caller.
 * deliver() files the caller's handler under the id the server returned. The server's signals
 * later look it up by that id, and an action, a closing or close() removes it.
 */
#include "Platform/Desktop/UserNotifications.h"

#include "Platform/Core/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace Platform {

UserNotifications::UserNotifications(const QString& applicationName)
    : m_applicationName(applicationName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only the notification server's signals: the sender is checked by the bus's match rule.
    m_connected = bus.connect(QLatin1String(kService), QLatin1String(kPath),
                              QLatin1String(kInterface), QStringLiteral("ActionInvoked"), this,
                              SLOT(onActionInvoked(quint32, QString))) &&
                  bus.connect(QLatin1String(kService), QLatin1String(kPath),
                              QLatin1String(kInterface), QStringLiteral("NotificationClosed"), this,
                              SLOT(onNotificationClosed(quint32, quint32)));
}

UserNotifications::~UserNotifications() = default;

quint32 UserNotifications::deliver(const Notification& notification,
                                   std::function<void(const QString&)> onAction) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Platform::log(QStringLiteral("No notification shown: no session bus"));
        return 0;
    }
    // The protocol wants one flat list: (default, Open) and (later, Remind me) become default,
    // Open, later, Remind me.
    QStringList actions;
    for (const auto& action : notification.actions)
        actions << action.first << action.second;
    QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                       QLatin1String(kInterface), QStringLiteral("Notify"));
    // The 0 is the id of a notification to replace, here none, so each call shows a new one.
    call << m_applicationName << quint32(0) << notification.iconName << notification.title
         << notification.body << actions << QVariantMap() << qint32(notification.timeout);
    // Waits up to two seconds, because the handler can be filed only once the id is known.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Platform::log(QStringLiteral("No notification shown: %@"), reply.errorMessage());
        return 0;
    }
    const quint32 id = reply.arguments().constFirst().toUInt();
    if (id != 0 && onAction)
        m_handlers.insert(id, std::move(onAction));
    return id;
}

void UserNotifications::close(quint32 id) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
        QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    m_handlers.remove(id);
}

// take() removes the handler before it runs, so a second action finds none, and the handler may
// itself call deliver() or close(). An id without a handler yields an empty function and is passed
// over.
void UserNotifications::onActionInvoked(quint32 id, const QString& actionKey) {
    const auto handler = m_handlers.take(id);
    if (handler)
        handler(actionKey);
}

void UserNotifications::onNotificationClosed(quint32 id, quint32) {
    m_handlers.remove(id);
}

} // namespace Platform
