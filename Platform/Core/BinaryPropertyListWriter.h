#pragma once

// Writes the object table of a keyed archive as a binary property list. libplist 2.2's
// writer took three quarters of the time of archiving a project of 1,000 objects; this one
// writes each distinct string once and uses the narrowest integers, references and offsets
// that fit, as the format allows.

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace Platform::BinaryPropertyListWriter {

// Takes QVariantMap, QVariantList, QStringList, QString, QByteArray, bool, integers,
// doubles and PropertyListUid; empty with `problem` set for anything else.
QByteArray write(const QVariant& root, QString* problem);

} // namespace Platform::BinaryPropertyListWriter
