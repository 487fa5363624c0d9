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

} // namespace Platform
