#pragma once

// Writes the object table of a keyed archive as a binary property list. libplist 2.2's
// writer took three quarters of the time of archiving a project of 1,000 objects; this one
// writes each distinct string once and uses the narrowest integers, references and offsets
// that fit, as the format allows.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

namespace Platform::BinaryPropertyListWriter {

// Takes QVariantMap, QVariantList, QStringList, QString, QByteArray, bool, integers,
// doubles, PropertyListUid and PropertyListStreamedData; empty with `problem` set for anything
// else.
QByteArray write(const QVariant& root, QString* problem);

// The same bytes into `device`, a few hundred kilobytes at a time and streamed data straight
// from its writer; false with `problem` set when the value is refused or the device fails
// (what was written by then stays written: callers write into a file of their own).
bool write(const QVariant& root, QIODevice& device, QString* problem);

} // namespace Platform::BinaryPropertyListWriter
