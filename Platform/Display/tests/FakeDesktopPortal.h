#pragma once

// A desktop portal of the test's own on the test's private session bus: GlobalShortcuts
// (sessions, binds, and Activated sent when the test presses a bound shortcut) and a
// Screenshot that records each call and answers "cancelled". Written from the portal's
// published interface, apart from the code it checks. It answers on a thread of its own, so
// a caller in the test's own process may wait for it blocked; hold() makes it a desktop
// service that hangs. Add this header to the test's SOURCES (it has slots of its own).

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <utility>

struct FakePortalShortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(FakePortalShortcut)
using FakePortalShortcuts = QList<FakePortalShortcut>;

inline QDBusArgument& operator<<(QDBusArgument& argument, const FakePortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument,
                                       FakePortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// What came to the portal, read by the test's thread while the portal's thread writes it.
struct FakePortalRecord {
    mutable QMutex mutex;
    QStringList sessions;
    QList<FakePortalShortcuts> binds;
    QString bindSession;
    int screenshots = 0;
};

// The caller's Request path for a handle token, as the portal names it.
inline QString fakePortalRequestPath(const QDBusMessage& call, const QString& token) {
    QString sender = call.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

inline void fakePortalRespond(QObject* context, QDBusConnection connection, const QString& request,
                              uint response, const QVariantMap& results) {
    // After the call's reply, as a portal does.
    QTimer::singleShot(20, context, [connection, request, response, results]() mutable {
        QDBusMessage signal = QDBusMessage::createSignal(
            request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        connection.send(signal);
    });
}

class FakeShortcutsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    FakeShortcutsAdaptor(QObject* parent, QDBusConnection connection, FakePortalRecord& record)
        : QDBusAbstractAdaptor(parent), m_connection(connection), m_record(record) {}
    uint version() const { return 1; }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        const QString request = fakePortalRequestPath(
            message, options.value(QStringLiteral("handle_token")).toString());
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString session =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        {
            QMutexLocker lock(&m_record.mutex);
            m_record.sessions << session;
        }
        fakePortalRespond(this, m_connection, request, 0,
                          {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& session,
                                  const QList<FakePortalShortcut>& shortcuts, const QString&,
                                  const QVariantMap& options, const QDBusMessage& message) {
        const QString request = fakePortalRequestPath(
            message, options.value(QStringLiteral("handle_token")).toString());
        {
            QMutexLocker lock(&m_record.mutex);
            m_record.binds << shortcuts;
            m_record.bindSession = session.path();
        }
        // The fake "chooses" the preferred triggers.
        FakePortalShortcuts bound;
        for (const FakePortalShortcut& shortcut : shortcuts)
            bound << FakePortalShortcut{
                shortcut.id,
                {{QStringLiteral("description"),
                  shortcut.properties.value(QStringLiteral("description"))},
                 {QStringLiteral("trigger_description"),
                  shortcut.properties.value(QStringLiteral("preferred_trigger"))}}};
        fakePortalRespond(this, m_connection, request, 0,
                          {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}});
        return QDBusObjectPath(request);
    }

private:
    QDBusConnection m_connection;
    FakePortalRecord& m_record;
};

class FakeScreenshotAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    FakeScreenshotAdaptor(QObject* parent, QDBusConnection connection, FakePortalRecord& record)
        : QDBusAbstractAdaptor(parent), m_connection(connection), m_record(record) {}

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options,
                               const QDBusMessage& message) {
        {
            QMutexLocker lock(&m_record.mutex);
            ++m_record.screenshots;
        }
        const QString request = fakePortalRequestPath(
            message, options.value(QStringLiteral("handle_token")).toString());
        fakePortalRespond(this, m_connection, request, 1, {});
        return QDBusObjectPath(request);
    }

private:
    QDBusConnection m_connection;
    FakePortalRecord& m_record;
};

class FakeDesktopPortal {
public:
    // `shortcuts`: whether this desktop offers GlobalShortcuts at all.
    explicit FakeDesktopPortal(bool shortcuts = true)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                     QStringLiteral("fake-desktop-portal"))) {
        qDBusRegisterMetaType<FakePortalShortcut>();
        qDBusRegisterMetaType<FakePortalShortcuts>();
        m_object = new QObject;
        if (shortcuts)
            new FakeShortcutsAdaptor(m_object, m_connection, m_record);
        new FakeScreenshotAdaptor(m_object, m_connection, m_record);
        m_thread.start();
        m_object->moveToThread(&m_thread);
        registered = m_connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 m_object) &&
                     m_connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeDesktopPortal() {
        answerAgain();
        m_connection.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        QMetaObject::invokeMethod(
            m_object, [object = m_object] { delete object; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop-portal"));
    }
    FakeDesktopPortal(const FakeDesktopPortal&) = delete;
    FakeDesktopPortal& operator=(const FakeDesktopPortal&) = delete;

    // From now on every call, the questions for its properties too, waits unanswered until
    // answerAgain(): the portal's thread stands still, as a hung service's does.
    void hold() {
        if (m_holding)
            return;
        m_holding = true;
        QMetaObject::invokeMethod(
            m_object, [this] { m_held.acquire(); }, Qt::QueuedConnection);
    }
    // The calls held are answered, in order, and the next ones as they come.
    void answerAgain() {
        if (std::exchange(m_holding, false))
            m_held.release();
    }

    // A press of the bound shortcut `id` in `session` (the last bind's by default).
    void press(const QString& id, const QString& session = {}) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session.isEmpty() ? bindSession() : session))
               << id << qulonglong(1) << QVariantMap();
        m_connection.send(signal);
    }

    QStringList sessions() const {
        QMutexLocker lock(&m_record.mutex);
        return m_record.sessions;
    }
    QList<FakePortalShortcuts> binds() const {
        QMutexLocker lock(&m_record.mutex);
        return m_record.binds;
    }
    QString bindSession() const {
        QMutexLocker lock(&m_record.mutex);
        return m_record.bindSession;
    }
    int screenshots() const {
        QMutexLocker lock(&m_record.mutex);
        return m_record.screenshots;
    }
    // The preferred trigger of `id` in the last bind; empty when it was not bound.
    QString lastTrigger(const QString& id) const {
        const QList<FakePortalShortcuts> all = binds();
        if (all.isEmpty())
            return {};
        for (const FakePortalShortcut& shortcut : all.last())
            if (shortcut.id == id)
                return shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
        return {};
    }

    bool registered = false;

private:
    QDBusConnection m_connection;
    FakePortalRecord m_record;
    QThread m_thread;
    QObject* m_object = nullptr;
    QSemaphore m_held;
    bool m_holding = false;
};
