#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace Platform {

// Points, sizes and rectangles in the stored text form: "{12, 40.5}" and
// "{{0, 0}, {100, 50}}". Numbers are written with the shortest digits that read back to
// the same double. Reading is lenient as the platform's is (blanks, missing braces,
// missing trailing numbers as 0) but text without any number is refused.
class BraceStrings {
public:
    static QString fromPoint(const QPointF& point);
    static QString fromSize(const QSizeF& size);
    static QString fromRect(const QRectF& rect);

    static std::optional<QPointF> toPoint(const QString& text);
    static std::optional<QSizeF> toSize(const QString& text);
    static std::optional<QRectF> toRect(const QString& text);

    // The number as written inside the braces.
    static QString number(double value);
    // The same text appended as Latin-1, for stored forms that are bytes (colour components).
    static void appendNumber(QByteArray& out, double value);
};

} // namespace Platform
