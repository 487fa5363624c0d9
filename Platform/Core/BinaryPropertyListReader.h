#pragma once

// A bounded reader of binary property lists. libplist 2.2 overflows the stack on deeply
// nested input and is slow on large object tables (its parse dominated reading a project
// of 1,000 objects), so every binary property list is read with this reader, which checks
// every offset, count and reference against the data, refuses cycles and nesting deeper
// than the limit, and reads each object once. An object referred to from many places is
// read once and shared, but counts against `maxValues` in every place, since every later
// walk of the value visits it there.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace Platform::BinaryPropertyListReader {

// The values as PropertyList::parse gives them (QVariantMap, QVariantList, QString,
// QByteArray, bool, qlonglong, double, QDateTime, PropertyListUid); none with `problem` set
// when the data is damaged.
std::optional<QVariant> read(const QByteArray& data, int maxNesting, std::int64_t maxValues,
                             QString* problem);

} // namespace Platform::BinaryPropertyListReader
