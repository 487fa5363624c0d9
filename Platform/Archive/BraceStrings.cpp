#include "Platform/Archive/BraceStrings.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Platform {

namespace {

// The numbers of the text in order; none when a number is not finite or the text has none.
std::optional<std::vector<double>> numbersIn(const QString& text, std::size_t wanted) {
    const QByteArray bytes = text.toLatin1();
    std::vector<double> values;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end && values.size() < wanted) {
        const char c = *p;
        const bool starts = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
        if (!starts) {
            ++p;
            continue;
        }
        char* stop = nullptr;
        const double v = std::strtod(p, &stop);
        if (stop == p) {
            ++p;
            continue;
        }
        if (!std::isfinite(v))
            return std::nullopt;
        values.push_back(v);
        p = stop;
    }
    if (values.empty())
        return std::nullopt;
    values.resize(wanted, 0.0);
    return values;
}

} // namespace

QString BraceStrings::number(double value) {
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0, which reads back as 0 anyway
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString BraceStrings::fromPoint(const QPointF& point) {
    return QStringLiteral("{%1, %2}").arg(number(point.x()), number(point.y()));
}

QString BraceStrings::fromSize(const QSizeF& size) {
    return QStringLiteral("{%1, %2}").arg(number(size.width()), number(size.height()));
}

QString BraceStrings::fromRect(const QRectF& rect) {
    return QStringLiteral("{%1, %2}").arg(fromPoint(rect.topLeft()), fromSize(rect.size()));
}

std::optional<QPointF> BraceStrings::toPoint(const QString& text) {
    const auto v = numbersIn(text, 2);
    if (!v)
        return std::nullopt;
    return QPointF((*v)[0], (*v)[1]);
}

std::optional<QSizeF> BraceStrings::toSize(const QString& text) {
    const auto v = numbersIn(text, 2);
    if (!v)
        return std::nullopt;
    return QSizeF((*v)[0], (*v)[1]);
}

std::optional<QRectF> BraceStrings::toRect(const QString& text) {
    const auto v = numbersIn(text, 4);
    if (!v)
        return std::nullopt;
    return QRectF((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

} // namespace Platform
