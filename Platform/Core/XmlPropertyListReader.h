#pragma once

// A bounded reader of XML property lists on QXmlStreamReader. libplist's XML parser recurses
// once per nesting level and its bounds cannot be set, and a text scan in front of it cannot
// tell markup from tags hidden in processing instructions, declarations or attribute values;
// this reader sees the document as the XML parser does and counts containers and values as
// it builds them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace Platform::XmlPropertyListReader {

// The values as PropertyList::parse gives them (XML has no UIDs: keyed archives keep their
// references as dictionaries with the single key "CF$UID"). None with `problem` set when the
// data is damaged, nested deeper than `maxNesting` or holds more than `maxValues` values.
// With `dropped`, a dictionary entry whose value is well-formed XML but means nothing (a date,
// number or data that does not read, or a list holding one) is left out and described there
// instead, and the rest is read.
std::optional<QVariant> read(const QByteArray& data, int maxNesting, std::int64_t maxValues,
                             QString* problem, QStringList* dropped = nullptr);

} // namespace Platform::XmlPropertyListReader
