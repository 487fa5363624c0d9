#include "Platform/Desktop/SleepWakeSource.h"

#include "Platform/Core/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <map>
#include <memory>

namespace Platform {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

class LogindSleepWakeSource : public QObject, public SleepWakeSource {
    Q_OBJECT
public:
    LogindSleepWakeSource(QString who, QString why) : m_who(std::move(who)), m_why(std::move(why)) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected() || !bus.interface() ||
            !bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) {
            log(QStringLiteral("No logind on the system bus: sleep goes unnoticed (%@: %@)"), m_who,
                m_why);
            return;
        }
        m_available = bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                  QString::fromLatin1(kManager), QStringLiteral("PrepareForSleep"),
                                  this, SLOT(prepareForSleep(bool)));
        if (m_available)
            takeInhibitor();
    }

    ObserverToken observe(Handler handler) override {
        const int id = ++m_next;
        m_handlers->emplace(id, std::move(handler));
        // A token may outlive the source (a program's locals end in any order): it then
        // has nothing left to remove.
        const std::weak_ptr<std::map<int, Handler>> handlers = m_handlers;
        return ObserverToken([handlers, id] {
            if (const auto alive = handlers.lock())
                alive->erase(id);
        });
    }

public slots:
    void prepareForSleep(bool goingToSleep) {
        for (auto& [id, handler] : std::map<int, Handler>(*m_handlers))
            handler(goingToSleep);
        // Letting go of the lock lets the sleep go on; a new one is taken for the next.
        if (goingToSleep)
            m_inhibitor = QDBusUnixFileDescriptor();
        else
            takeInhibitor();
    }

private:
    void takeInhibitor() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kManager), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << m_who << m_why << QStringLiteral("delay");
        QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call);
        if (reply.isValid())
            m_inhibitor = reply.value();
    }

    QString m_who;
    QString m_why;
    bool m_available = false;
    int m_next = 0;
    std::shared_ptr<std::map<int, Handler>> m_handlers = std::make_shared<std::map<int, Handler>>();
    QDBusUnixFileDescriptor m_inhibitor;
};

} // namespace

std::shared_ptr<SleepWakeSource> SleepWakeSource::system(const QString& who, const QString& why) {
    static std::weak_ptr<SleepWakeSource> shared;
    auto source = shared.lock();
    if (!source) {
        source = std::make_shared<LogindSleepWakeSource>(who, why);
        shared = source;
    }
    return source;
}

} // namespace Platform

#include "SleepWakeSource.moc"
