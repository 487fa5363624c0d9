#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {

// Notifications on the desktop through its notification server (org.freedesktop.Notifications
// on the session bus), under the application name the server shows. A notification is one
// call; what the user clicks comes back as the action's key.
class UserNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";
    // The key of the action the server reports when the notification itself is clicked.
    static constexpr const char* kDefaultAction = "default";

    struct Notification {
        QString title;
        QString body;
        // Key and label pairs; kDefaultAction for a click on the notification.
        QList<QPair<QString, QString>> actions;
        QString iconName;
        // Milliseconds; -1 leaves it to the server.
        int timeout = -1;
    };

    explicit UserNotifications(const QString& applicationName);
    ~UserNotifications() override;

    // Shows it; the server's id, or 0 when there is no server (logged, nothing else happens).
    // `onAction` gets the key of the action the user chose, at most once.
    quint32 deliver(const Notification& notification,
                    std::function<void(const QString& actionKey)> onAction = {});
    void close(quint32 id);

private slots:
    void onActionInvoked(quint32 id, const QString& actionKey);
    void onNotificationClosed(quint32 id, quint32 reason);

private:
    QHash<quint32, std::function<void(const QString&)>> m_handlers;
    QString m_applicationName;
    bool m_connected = false;
};

} // namespace Platform
