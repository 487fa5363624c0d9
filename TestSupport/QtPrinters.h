/*
 * Prints Qt values through PrintTo overloads that GoogleTest finds by argument-dependent lookup,
 * as they share the global namespace with Qt's types.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

// Readable Qt values in test failure messages.
inline void PrintTo(const QString& value, std::ostream* out) {
    *out << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QStringList& value, std::ostream* out) {
    *out << '[';
    for (qsizetype i = 0; i < value.size(); ++i)
        *out << (i ? ", \"" : "\"") << value.at(i).toStdString() << '"';
    *out << ']';
}
// The size is the full one but the hex stops at 64 bytes: 100 bytes print as 100 and 128 digits.
inline void PrintTo(const QByteArray& value, std::ostream* out) {
    *out << "QByteArray(" << value.size() << ": " << value.left(64).toHex().toStdString() << ')';
}
inline void PrintTo(const QVariant& value, std::ostream* out) {
    *out << value.typeName() << '(' << value.toString().toStdString() << ')';
}
