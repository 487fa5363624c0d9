#pragma once

// The built-in coders of the platform value classes, shared by the archiver and the
// unarchiver. Not installed.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Platform {

class KeyedArchiver;
class KeyedUnarchiver;

namespace ValueCoders {

// The class chain ("$classes", the class first) of a value the coders write, or empty
// when `value` is not one of theirs.
QStringList classChainFor(const QVariant& value);
// Writes the keys of `value` into the object the archiver has open.
void encode(const QVariant& value, KeyedArchiver& coder);

bool isValueClass(const QString& className);
QSet<QString> classNames();
// Reads the object the unarchiver has open as `className`.
QVariant decode(const QString& className, KeyedUnarchiver& coder);

} // namespace ValueCoders
} // namespace Platform
