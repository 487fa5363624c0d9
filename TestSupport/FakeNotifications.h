#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace TestSupport {

// A notification server of the test's own on its private session bus: it keeps what would
// have been shown to the person as "title | body", in order.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    ~FakeNotifications() override;
    // Takes the server's name on the session bus; false when another holds it.
    bool start();
    QStringList shown;
    // The action keys each shown notification offered, in the same order.
    QList<QStringList> actionKeys;
    // The person clicks the notification `number` (1 for the first shown) with `key`.
    void invoke(quint32 number, const QString& key);

public slots:
    quint32 Notify(const QString& application, quint32 replaces, const QString& icon,
                   const QString& title, const QString& body, const QStringList& actions,
                   const QVariantMap& hints, int timeout);
    void CloseNotification(quint32 id);

signals:
    void ActionInvoked(quint32 id, const QString& actionKey);
};

} // namespace TestSupport
