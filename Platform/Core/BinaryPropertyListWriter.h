#pragma once

// Writes property lists in the binary form: the object tables of keyed archives and every
// binary PropertyList::serialize. libplist 2.2's writer took three quarters of the time of
// archiving a project of 1,000 objects and expanded shared lists into one tree; this one
// writes each distinct string once, each shared list or dictionary once (referred to from
// every place it appears), and uses the narrowest integers, references and offsets that fit,
// as the format allows.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

namespace Platform::BinaryPropertyListWriter {

// Takes QVariantMap, QVariantHash, QVariantList, QStringList, QString, QByteArray, bool,
// integers, doubles, QDateTime, PropertyListUid and PropertyListStreamedData; empty with
// `problem` set for anything else or for a value PropertyList::isPropertyListValue refuses.
QByteArray write(const QVariant& root, QString* problem);

// The same bytes into `device`, a few hundred kilobytes at a time and streamed data straight
// from its writer; false with `problem` set when the value is refused or the device fails
// (what was written by then stays written: callers write into a file of their own).
bool write(const QVariant& root, QIODevice& device, QString* problem);

} // namespace Platform::BinaryPropertyListWriter
