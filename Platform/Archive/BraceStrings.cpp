#include "Platform/Archive/BraceStrings.h"

#include <QLocale>

#include <charconv>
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

constexpr int kMaxNumberText = 32;

// The text QString::number(value, 'g', QLocale::FloatingPointShortest) gives, written without
// going through QLocale: archives of many objects write hundreds of thousands of numbers, and
// Qt's path falls back to big-number arithmetic for many of them. The digits are the shortest
// that read back to the same double; the fixed form is taken unless the scientific one
// ("1.5e+20", "5e-324") is shorter. Answers the length written, or 0 when the value is not a
// finite non-zero number.
int writeShortest(double value, char* out) {
    if (value == 0.0 || !std::isfinite(value))
        return 0;
    char scientific[kMaxNumberText];
    const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific);
    if (written.ec != std::errc())
        return 0;
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[kMaxNumberText];
    int count = 0;
    while (p < written.ptr && *p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    if (p == written.ptr)
        return 0;
    ++p;
    if (p < written.ptr && *p == '+')
        ++p;
    int exponent = 0;
    std::from_chars(p, written.ptr, exponent);

    const int magnitude = std::abs(exponent);
    const int exponentDigits = magnitude >= 100 ? 3 : 2;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixedLength = exponent >= 0
                                ? std::max(exponent + 1, count) + (count > exponent + 1 ? 1 : 0)
                                : 2 + (-exponent - 1) + count;
    char* o = out;
    if (negative)
        *o++ = '-';
    if (fixedLength <= scientificLength) {
        if (exponent >= 0) {
            for (int i = 0; i <= exponent; ++i)
                *o++ = i < count ? digits[i] : '0';
            if (count > exponent + 1) {
                *o++ = '.';
                for (int i = exponent + 1; i < count; ++i)
                    *o++ = digits[i];
            }
        } else {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -exponent - 1; ++i)
                *o++ = '0';
            for (int i = 0; i < count; ++i)
                *o++ = digits[i];
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int i = 1; i < count; ++i)
                *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        if (magnitude >= 100)
            *o++ = static_cast<char>('0' + magnitude / 100);
        *o++ = static_cast<char>('0' + magnitude / 10 % 10);
        *o++ = static_cast<char>('0' + magnitude % 10);
    }
    return static_cast<int>(o - out);
}

} // namespace

QString BraceStrings::number(double value) {
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0, which reads back as 0 anyway
    char text[2 * kMaxNumberText];
    if (const int length = writeShortest(value, text))
        return QString::fromLatin1(text, length);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void BraceStrings::appendNumber(QByteArray& out, double value) {
    if (value == 0.0) {
        out.append('0');
        return;
    }
    char text[2 * kMaxNumberText];
    if (const int length = writeShortest(value, text))
        out.append(text, length);
    else
        out.append(QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1());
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
