#pragma once

#include <QByteArray>
#include <QJsonObject>

// The compact JSON of an object, byte for byte what `QJsonDocument::toJson(Compact)` writes
// (members in the object's own sorted order, UTF-8, the same escapes and number forms), without
// building a document: the feed's digests are made of this form, so it must never drift.
namespace CompactJson {

QByteArray write(const QJsonObject& object);

} // namespace CompactJson
