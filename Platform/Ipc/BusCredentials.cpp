#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/WireFormat.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace Platform {

namespace {

// The daemon answers at once; the bound only keeps a wedged bus from freezing the caller.
constexpr int kDaemonTimeoutMs = 2000;

std::optional<qint64> askDaemon(const char* method, const QString& busName) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
    message << busName;
    const QDBusMessage reply =
        WireFormat::sessionBus().call(message, QDBus::Block, kDaemonTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = reply.arguments().constFirst().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

class SessionCredentials final : public BusCredentials {
public:
    std::optional<quint32> unixUser(const QString& busName) override {
        const std::optional<qint64> uid = askDaemon("GetConnectionUnixUser", busName);
        if (!uid)
            return std::nullopt;
        return static_cast<quint32>(*uid);
    }
    std::optional<qint64> processId(const QString& busName) override {
        return askDaemon("GetConnectionUnixProcessID", busName);
    }
};

} // namespace

BusCredentials::~BusCredentials() = default;

std::shared_ptr<BusCredentials> BusCredentials::session() {
    static const std::shared_ptr<BusCredentials> credentials =
        std::make_shared<SessionCredentials>();
    return credentials;
}

} // namespace Platform
