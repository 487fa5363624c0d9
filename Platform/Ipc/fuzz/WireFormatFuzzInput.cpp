#include "Platform/Ipc/fuzz/WireFormatFuzzInput.h"

#include "Platform/Ipc/RemoteOperation.h"
#include "Platform/Ipc/WireFormat.h"

#include <QByteArray>
#include <QDBusMessage>

#include <cstdlib>

namespace Platform {

void wireFormatFuzzInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Error error;
    if (const auto value = WireFormat::decode(bytes, &error)) {
        using K = ArgumentKind;
        for (K kind : {K::Any, K::Boolean, K::Integer, K::Real, K::String, K::Data, K::Date,
                       K::Array, K::Dictionary})
            (void)RemoteOperation::acceptsValue(kind, *value);
        // A value that was read can be sent back, as servers echo what they were given.
        if (!WireFormat::encode(*value, &error))
            std::abort();
    }
    // An error reply carries its message, then the whole error as a property list.
    QDBusMessage reply = QDBusMessage::createError(
        QStringLiteral("com.korvane.vistrel.Error.OperationFailed"), QStringLiteral("failed"));
    reply.setArguments({QStringLiteral("failed"), bytes});
    (void)WireFormat::errorFromReply(reply, 0, 5000);
}

} // namespace Platform
