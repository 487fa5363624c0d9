#pragma once

// Writes property lists in the binary form: the object tables of keyed archives and every
// binary PropertyList::serialize. libplist 2.2's writer took three quarters of the time of
// archiving a project of 1,000 objects and expanded shared lists into one tree; this one
// writes each distinct string once, each shared list or dictionary once (referred to from
// every place it appears), and uses the narrowest integers, references and offsets that fit,
// as the format allows.

#include "Platform/Core/PropertyList.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <memory>

namespace Platform::BinaryPropertyListWriter {

// Takes QVariantMap, QVariantHash, QVariantList, QStringList, QString, QByteArray, bool,
// integers, doubles, QDateTime, PropertyListUid and PropertyListStreamedData; empty with
// `problem` set for anything else or for a value PropertyList::isPropertyListValue refuses.
QByteArray write(const QVariant& root, QString* problem);

// The same bytes into `device`, a few hundred kilobytes at a time and streamed data straight
// from its writer; false with `problem` set when the value is refused or the device fails
// (what was written by then stays written: callers write into a file of their own).
bool write(const QVariant& root, QIODevice& device, QString* problem);

// A property list handed over object by object, for writers that hold their own form of it
// (the keyed archiver's table) and need no QVariant tree: the bytes are those write() makes
// of the tree, when the objects are added in the order it numbers them (a container, then
// each member in turn, a dictionary's members key by key, each key before its value).
// Strings, data, streamed data and values are referred to, not copied: they must live until
// the table is written. Nothing is weighed: the caller keeps the readers' bounds.
class ObjectTable {
public:
    ObjectTable();
    ~ObjectTable();
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // Containers; their members are named with setMember as they are added (a
    // dictionary's `count` keys are members 0…count-1, its values count…2·count-1).
    quint64 addArray(qsizetype count);
    quint64 addDictionary(qsizetype count);
    void setMember(quint64 container, qsizetype index, quint64 object);

    quint64 addString(const QString& text); // each distinct text once
    quint64 addInteger(qint64 value);
    quint64 addReal(double value);
    quint64 addBool(bool value);
    quint64 addUid(quint64 value);
    quint64 addData(const QByteArray& bytes);
    quint64 addStreamedData(const PropertyListStreamedData& data);
    // Any value write() takes, with all it holds; 0 and problem() set for one it does not.
    quint64 addValue(const QVariant& value);

    const QString& problem() const;

    // Empty, or false, with `problem` set when a value was refused or the device failed.
    QByteArray write(QString* problem);
    bool write(QIODevice& device, QString* problem);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform::BinaryPropertyListWriter
