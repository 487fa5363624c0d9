#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusConnection;
class QDBusMessage;

namespace Platform {

// How values and errors travel on the bus; shared by the servers, proxies and notifications.
class WireFormat {
public:
    // A value as a binary property list; nil (an invalid variant) as no bytes.
    static std::optional<QByteArray> encode(const QVariant& value, Error* error);
    static std::optional<QVariant> decode(const QByteArray& data, Error* error);

    // The session bus connection every link uses, prepared once: its receive budget is
    // raised above what the bus lets one message carry. With the default budget a single
    // huge message pauses reading, and Qt re-enables reading from the thread that frees the
    // message rather than its own, so reading never resumes: one hostile call would make
    // every server and observer of the process deaf for good.
    static QDBusConnection sessionBus();
    // A further connection to the session bus under `connectionName`, prepared the same way:
    // each server has its own, so that one process can serve several objects at "/".
    static QDBusConnection openSessionConnection(const QString& connectionName);

    // D-Bus error names of the system's own errors.
    static QString errorName(int ipcCode);
    // An error reply to `call` carrying `error` whole.
    static QDBusMessage errorReply(const QDBusMessage& call, const Error& error);
    // The error an error reply carries; `elapsedMs` and `timeoutMs` tell a time-out from a
    // peer that went away, which the bus reports alike.
    static Error errorFromReply(const QDBusMessage& reply, qint64 elapsedMs, qint64 timeoutMs);
};

} // namespace Platform
