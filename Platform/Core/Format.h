#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace Platform {

// Fills a printf-style format as the system's texts are written: "%@" takes any value (an
// object's description, a string, a number), "%d", "%ld", "%lu", "%x", "%f", "%.1f", "%g",
// "%e", "%s", "%c" and "%%" as in C, flags and widths included, and positional forms such as
// "%2$@". A missing argument prints nothing; a value of another kind is converted, never
// read as raw memory, so a wrong format cannot crash.
QString formatList(const QString& format, const QVariantList& arguments);

template <typename... Args> QString format(const QString& fmt, Args&&... arguments) {
    return formatList(fmt, QVariantList{QVariant::fromValue(std::forward<Args>(arguments))...});
}

// Whether a character may not stand in a name shown to a person: a control character, or a
// bidirectional control (U+061C, U+200E–U+200F, U+202A–U+202E, U+2066–U+2069), which would
// make the name read otherwise than it is, "gpj.exe" shown as "exe.jpg".
bool isHiddenControl(QChar c);

} // namespace Platform
