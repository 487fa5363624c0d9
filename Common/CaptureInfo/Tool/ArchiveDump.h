#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

// A keyed archive (or any property list) as JSON, for people who need to look inside one.
// Nothing is decoded into objects: every entry of the object table is shown as stored, with
// its class name under "$class". A reference is replaced by what it points to, the first
// time; later references to the same entry, and references back into an entry being
// shown, read {"$ref": n}. Values kept inline in an object (plain archive values rather
// than number or string objects) read {"$plain": value}; bytes read {"$data": base64};
// dates {"$date": ISO text}.
namespace ArchiveDump {

std::optional<QJsonValue> toJson(const QByteArray& data, Platform::Error* error = nullptr);

} // namespace ArchiveDump
