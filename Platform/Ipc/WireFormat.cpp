/*
 * Turns values and errors into D-Bus payloads and back, and opens the bus connections that carry
 * them. A value travels as a binary property list, with zero bytes standing for an invalid
 * variant. An error travels twice in one reply: in full as an encoded map, and in short as an
 * error name taken from a table. errorFromReply() prefers the map, falls back to the name, and
 * translates errors raised by the bus or by Qt into IpcError codes.
 */
#include "Platform/Ipc/WireFormat.h"

#include "Platform/Core/PropertyList.h"
#include "Platform/Ipc/IpcError.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <dbus/dbus.h>

#include <mutex>

namespace Platform {

namespace {

// The session bus itself refuses to queue more than this for one connection.
constexpr long kReceiveBudgetBytes = 1000L * 1000 * 1000;

constexpr const char* kErrorPrefix = "com.korvane.vistrel.Error.";

struct ErrorNameEntry {
    int code;
    const char* name;
};

// Read in both directions: errorName() goes from code to name, errorFromReply() from name to code.
// A code without a row is sent as OperationFailed. The receiving process compares the names as
// text, so both ends need the same spelling.
constexpr ErrorNameEntry kErrorNames[] = {
    {IpcError::NotConnected, "NotConnected"},
    {IpcError::TimedOut, "TimedOut"},
    {IpcError::PeerGone, "PeerGone"},
    {IpcError::AccessDenied, "AccessDenied"},
    {IpcError::UnknownOperation, "UnknownOperation"},
    {IpcError::InvalidArguments, "InvalidArguments"},
    {IpcError::TooLarge, "TooLarge"},
    {IpcError::NameTaken, "NameTaken"},
    {IpcError::InvalidName, "InvalidName"},
    {IpcError::OperationFailed, "OperationFailed"},
};

QVariantMap errorToMap(const Error& error) {
    QVariantMap map;
    map.insert(QStringLiteral("domain"), error.domain);
    map.insert(QStringLiteral("code"), error.code);
    map.insert(QStringLiteral("message"), error.message);
    if (!error.recoverySuggestion.isEmpty())
        map.insert(QStringLiteral("recoverySuggestion"), error.recoverySuggestion);
    // A userInfo that is no property list is left out, because encode() would refuse the whole map
    // over it and the domain and code would be lost from the payload too.
    if (!error.userInfo.isEmpty() && PropertyList::isPropertyListValue(error.userInfo))
        map.insert(QStringLiteral("userInfo"), error.userInfo);
    return map;
}

Error errorFromMap(const QVariantMap& map) {
    Error error;
    // Missing keys give empty strings, zero or an empty map rather than a failure, which is why
    // errorFromReply() checks isNull() on the result.
    error.domain = map.value(QStringLiteral("domain")).toString();
    error.code = map.value(QStringLiteral("code")).toLongLong();
    error.message = map.value(QStringLiteral("message")).toString();
    error.recoverySuggestion = map.value(QStringLiteral("recoverySuggestion")).toString();
    error.userInfo = map.value(QStringLiteral("userInfo")).toMap();
    return error;
}

} // namespace

std::optional<QByteArray> WireFormat::encode(const QVariant& value, Error* error) {
    if (!value.isValid())
        return QByteArray();
    if (!PropertyList::isPropertyListValue(value)) {
        fail(error, IpcError::make(IpcError::InvalidArguments,
                                   QStringLiteral("The value is not a property list.")));
        return std::nullopt;
    }
    Error inner;
    QByteArray data = PropertyList::serialize(value, PropertyListFormat::Binary, &inner);
    // Empty output has to count as a failure: no bytes already mean an invalid variant, and
    // decode() would read them as one.
    if (data.isEmpty()) {
        fail(error, IpcError::make(IpcError::InvalidArguments, inner.message));
        return std::nullopt;
    }
    return data;
}

std::optional<QVariant> WireFormat::decode(const QByteArray& data, Error* error) {
    // This is a success that holds an invalid variant, distinct from the std::nullopt returned for
    // unreadable bytes.
    if (data.isEmpty())
        return QVariant();
    Error inner;
    std::optional<QVariant> value = PropertyList::parse(data, &inner);
    if (!value) {
        fail(error, IpcError::make(IpcError::InvalidArguments,
                                   QStringLiteral("An argument is not a readable property list: ") +
                                       inner.message));
        return std::nullopt;
    }
    return value;
}

QDBusConnection WireFormat::sessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    static std::once_flag prepared;
    if (bus.isConnected()) {
        // The flag is used up only once the bus is connected, so a call made while it is not
        // leaves the preparation to a later one.
        std::call_once(prepared, [&bus] {
            if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer()))
                dbus_connection_set_max_received_size(connection, kReceiveBudgetBytes);
        });
    }
    return bus;
}

QDBusConnection WireFormat::openSessionConnection(const QString& connectionName) {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    if (bus.isConnected()) {
        if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer()))
            dbus_connection_set_max_received_size(connection, kReceiveBudgetBytes);
    }
    return bus;
}

QString WireFormat::errorName(int ipcCode) {
    for (const ErrorNameEntry& entry : kErrorNames) {
        if (entry.code == ipcCode)
            return QLatin1String(kErrorPrefix) + QLatin1String(entry.name);
    }
    return QLatin1String(kErrorPrefix) + QStringLiteral("OperationFailed");
}

QDBusMessage WireFormat::errorReply(const QDBusMessage& call, const Error& error) {
    // A code has meaning only within its domain. SecretStore's kLocked, for one, is 3, and looking
    // that up in the IPC table could pick an unrelated name. Errors of other domains therefore go
    // out as OperationFailed, while their own domain and code travel in the map.
    const bool ours = error.domain == QLatin1String(IpcError::kDomain);
    QDBusMessage reply = call.createErrorReply(
        errorName(ours ? static_cast<int>(error.code) : IpcError::OperationFailed), error.message);
    Error detail;
    // If encoding fails, empty bytes are sent; the receiver decodes those to an invalid variant,
    // not a map, and works from the error name instead.
    const std::optional<QByteArray> data = encode(errorToMap(error), &detail);
    // The message text goes first on its own; the whole error follows it.
    reply.setArguments({data.value_or(QByteArray())});
    return reply;
}

Error WireFormat::errorFromReply(const QDBusMessage& reply, qint64 elapsedMs, qint64 timeoutMs) {
    const QString name = reply.errorName();
    const QString message = reply.errorMessage();
    if (name.startsWith(QLatin1String(kErrorPrefix))) {
        const QList<QVariant> arguments = reply.arguments();
        // Index 0 is the message text and index 1 the encoded error. Size and type are checked
        // first, since another process chose what to put there.
        if (arguments.size() >= 2 &&
            arguments.at(1).metaType() == QMetaType::fromType<QByteArray>()) {
            Error ignored;
            const std::optional<QVariant> value = decode(arguments.at(1).toByteArray(), &ignored);
            if (value && value->metaType() == QMetaType::fromType<QVariantMap>()) {
                Error error = errorFromMap(value->toMap());
                if (!error.isNull())
                    return error;
            }
        }
        // Without a usable map the name still yields the code, but any recoverySuggestion and
        // userInfo are lost.
        for (const ErrorNameEntry& entry : kErrorNames) {
            if (name == QLatin1String(kErrorPrefix) + QLatin1String(entry.name))
                return IpcError::make(static_cast<IpcError::Code>(entry.code), message);
        }
        return IpcError::make(IpcError::OperationFailed, message);
    }
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        // The bus says NoReply both when the time-out passed and when the peer left without
        // answering. Qt runs the bus's time-outs on coarse timers, which may fire up to 5 %
        // early, so a time-out is anything from 95 % of the time allowed on.
        if (elapsedMs + 50 + timeoutMs / 20 >= timeoutMs)
            return IpcError::make(IpcError::TimedOut,
                                  QStringLiteral("The other process did not answer in time."));
        // Reached when the reply came too early for a time-out. With timeoutMs 5000 the slack is
        // 50 + 250, so 4699 ms ends here while 4700 ms counts as TimedOut. With 52 ms or less
        // allowed, the slack covers the whole time and this is not reached.
        return IpcError::make(IpcError::PeerGone,
                              QStringLiteral("The other process went away without answering."));
    case QDBusError::ServiceUnknown:
    case QDBusError::Disconnected:
        return IpcError::make(IpcError::PeerGone, QStringLiteral("The other process is gone."));
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownObject:
        return IpcError::make(IpcError::UnknownOperation, message);
    case QDBusError::AccessDenied:
        return IpcError::make(IpcError::AccessDenied, message);
    case QDBusError::InvalidArgs:
    case QDBusError::InvalidSignature:
        return IpcError::make(IpcError::InvalidArguments, message);
    case QDBusError::LimitsExceeded:
        return IpcError::make(IpcError::TooLarge, message);
    default:
        return IpcError::make(IpcError::OperationFailed, name + QStringLiteral(": ") + message);
    }
}

} // namespace Platform
