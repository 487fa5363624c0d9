#pragma once

// Writes property lists in the XML form (preferences, library metadata, string tables). XML
// cannot share: a list that appears in several places is written in each, so a small value
// can stand for a vast text. The text's length is measured first, each shared list once per
// depth it appears at, and a value whose text would pass `maxBytes` is refused before a byte
// is written.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Platform::XmlPropertyListWriter {

// Takes what BinaryPropertyListWriter takes, UIDs as {"CF$UID": n} dictionaries. Empty with
// `problem` set for anything else; `tooLarge` tells a text over `maxBytes` from a bad value.
QByteArray write(const QVariant& root, qint64 maxBytes, QString* problem, bool* tooLarge = nullptr);

} // namespace Platform::XmlPropertyListWriter
