#pragma once

#include "Platform/Core/Limits.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <chrono>
#include <cstdint>

namespace Platform {

// The kind a property-list argument must have. Object kinds may also be nil (sent as an
// empty value); scalar kinds may not.
enum class ArgumentKind { Any, Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

// One operation of a remote object's protocol. The selector keeps the keyword form
// ("captureFinishedShouldEdit:"); each of its parameters travels as one binary property
// list (D-Bus `ay`), and so does the result.
struct RemoteOperation {
    QString selector;
    QList<ArgumentKind> arguments;
    bool returnsValue = false;
    // Sent without waiting for an answer; the server sends none.
    bool oneway = false;

    // The D-Bus member for a selector: the keyword parts joined by '_'
    // ("executeApplescript:error:" is "executeApplescript_error"), so every selector maps
    // to one distinct method.
    static QString memberName(const QString& selector);
    // The D-Bus interface for a protocol name; names without a dot get the system's prefix,
    // because D-Bus interface names need at least two elements.
    static QString interfaceName(const QString& protocol);
    // Whether `name` is a well-known bus name a server may own.
    static bool isValidBusName(const QString& name);
    // Whether `value` (invalid for nil) is acceptable as `kind`.
    static bool acceptsValue(ArgumentKind kind, const QVariant& value);

    // The bound on the arguments of one call, all of them together. Nothing the programs send
    // each other comes near it.
    static constexpr std::int64_t kMaxArgumentBytes = Limits::kMaxRemoteMessageBytes;
    // The reply time-out of a client unless it asks for another: the editor's link.
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
};

} // namespace Platform
