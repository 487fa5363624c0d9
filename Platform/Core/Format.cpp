/*
 * Expands printf-style formats over a list of QVariants. formatList() scans the text once, parses
 * each conversion into a Spec, takes width, precision and value from the arguments, and sends the
 * value on by its conversion letter: objects and containers to describe(), numbers to printfOne(),
 * with pad() aligning what snprintf does not print. Values are converted through QVariant before
 * any C varargs call, so the type passed fits the format built for it. A separate check finds
 * characters that would hide or reorder shown text.
 */
#include "Platform/Core/Format.h"

#include "Platform/Core/Object.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdio>

namespace Platform {

namespace {

// The text for "%@". Lists and maps call this again for their items, with four spaces before each
// item's first line only.
QString describe(const QVariant& value) {
    if (!value.isValid())
        return QStringLiteral("(null)");
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
        const auto object = value.value<ObjectRef>();
        return object ? object->description() : QStringLiteral("(null)");
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same number, as numbers print under "%@".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        // The length is that of the whole array but only the first 32 bytes are shown: 40 bytes
        // give "length = 40" and 64 hex digits.
        return QStringLiteral("{length = %1, bytes = 0x%2}")
            .arg(value.toByteArray().size())
            .arg(QString::fromLatin1(value.toByteArray().left(32).toHex()));
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& item : value.toList())
            parts << QStringLiteral("    ") + describe(item);
        return QStringLiteral("(\n") + parts.join(QStringLiteral(",\n")) + QStringLiteral("\n)");
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        // Both texts go into one arg() call, so a key that itself contains "%2" is not filled in a
        // second time.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts << QStringLiteral("    %1 = %2;").arg(it.key(), describe(it.value()));
        return QStringLiteral("{\n") + parts.join(QLatin1Char('\n')) + QStringLiteral("\n}");
    }
    default:
        break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

struct Spec {
    QByteArray flags;
    int width = -1;
    bool widthFromArgument = false;
    // -1 means none was given, which differs from 0: "%f" prints six decimals, "%.0f" none.
    int precision = -1;
    bool precisionFromArgument = false;
    QByteArray length;
    char conversion = 0;
    int position = 0; // 1-based when given as "%n$"
};

// Rebuilds a C format for a single conversion and lets snprintf do the work. "%05ld" with 42 has
// flags "0" and width 5, becomes "%05lld" and gives "00042". Width and precision come in already
// resolved, so no "*" reaches snprintf.
QString printfOne(const Spec& spec, int width, int precision, const QVariant& value) {
    QByteArray c = "%" + spec.flags;
    if (width >= 0)
        c += QByteArray::number(width);
    if (precision >= 0)
        c += "." + QByteArray::number(precision);
    char buffer[512];
    switch (spec.conversion) {
    case 'd':
    case 'i': {
        c += "lld";
        std::snprintf(buffer, sizeof buffer, c.constData(),
                      static_cast<long long>(value.toLongLong()));
        break;
    }
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        c += "ll";
        c += spec.conversion;
        // Other types go through the signed value, so an int of -1 under "%x" prints as sixteen
        // f's, its 64-bit form.
        unsigned long long v = value.metaType().id() == QMetaType::ULongLong
                                   ? value.toULongLong()
                                   : static_cast<unsigned long long>(value.toLongLong());
        std::snprintf(buffer, sizeof buffer, c.constData(), v);
        break;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        c += spec.conversion;
        std::snprintf(buffer, sizeof buffer, c.constData(), value.toDouble());
        break;
    }
    case 'c': {
        // A string gives its first character; anything else is taken as a UTF-16 code, so 65 gives
        // "A".
        const QString s = value.metaType().id() == QMetaType::QString
                              ? value.toString().left(1)
                              : QString(QChar(static_cast<char16_t>(value.toUInt())));
        return s;
    }
    default:
        return {};
    }
    return QString::fromUtf8(buffer);
}

// Cuts first, then fills: "%-6.3s" with "abcdef" gives "abc" and three spaces. A negative
// precision cuts nothing, and text wider than the width stays whole.
QString pad(const QString& text, const Spec& spec, int width, int precision) {
    QString s = precision >= 0 ? text.left(precision) : text;
    if (width > s.size()) {
        const QString fill(width - s.size(), QLatin1Char(' '));
        s = spec.flags.contains('-') ? s + fill : fill + s;
    }
    return s;
}

} // namespace

QString formatList(const QString& fmt, const QVariantList& arguments) {
    QString out;
    out.reserve(fmt.size() + 16);
    int next = 0;
    const int n = fmt.size();
    // An index outside the list gives an invalid QVariant, so a format that asks for too many
    // arguments never reads past the end.
    auto argumentAt = [&](int index) -> QVariant {
        return index >= 0 && index < arguments.size() ? arguments.at(index) : QVariant();
    };
    for (int i = 0; i < n; ++i) {
        const QChar ch = fmt.at(i);
        if (ch != QLatin1Char('%')) {
            out += ch;
            continue;
        }
        // Remembers where the "%" stands, so a sequence that turns out not to be a conversion can
        // be copied out unchanged.
        const int start = i;
        ++i;
        // A lone "%" at the end of the text is kept as it is.
        if (i >= n) {
            out += ch;
            break;
        }
        if (fmt.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        Spec spec;
        // Positional argument "%2$@".
        int j = i;
        // These digits may be a position or a width, and only a "$" after them tells. For "%5d"
        // there is none, so i stays put and the 5 is read again as the width. Stopping above 1000
        // keeps the number from overflowing.
        int number = 0;
        while (j < n && fmt.at(j).isDigit()) {
            number = number * 10 + fmt.at(j).digitValue();
            if (number > 1000)
                break;
            ++j;
        }
        if (j < n && j > i && fmt.at(j) == QLatin1Char('$')) {
            spec.position = number;
            i = j + 1;
        }
        while (i < n && QByteArrayView("-+ #0'").contains(fmt.at(i).toLatin1())) {
            spec.flags += fmt.at(i).toLatin1();
            ++i;
        }
        if (i < n && fmt.at(i) == QLatin1Char('*')) {
            spec.widthFromArgument = true;
            ++i;
        } else {
            int w = -1;
            while (i < n && fmt.at(i).isDigit()) {
                w = (w < 0 ? 0 : w * 10) + fmt.at(i).digitValue();
                // Capped at every digit, so a long run of digits cannot overflow: "99999" goes 9,
                // 99, 256 and stays there.
                w = std::min(w, 256);
                ++i;
            }
            spec.width = w;
        }
        if (i < n && fmt.at(i) == QLatin1Char('.')) {
            ++i;
            if (i < n && fmt.at(i) == QLatin1Char('*')) {
                spec.precisionFromArgument = true;
                ++i;
            } else {
                // A dot without digits means precision 0, as in C.
                int p = 0;
                while (i < n && fmt.at(i).isDigit()) {
                    p = std::min(p * 10 + fmt.at(i).digitValue(), 256);
                    ++i;
                }
                spec.precision = p;
            }
        }
        // Passed over to reach the conversion letter; printfOne() needs none of them, since it
        // widens every integer to long long.
        while (i < n && QByteArrayView("hlqLjzt").contains(fmt.at(i).toLatin1())) {
            spec.length += fmt.at(i).toLatin1();
            ++i;
        }
        if (i >= n) {
            out += fmt.mid(start);
            break;
        }
        spec.conversion = fmt.at(i).toLatin1();
        int width = spec.width;
        int precision = spec.precision;
        // Width, then precision, then the value are taken in that order, as in C: "%*.*f" with 8,
        // 2 and 3.14159 gives "3.14" after four spaces.
        if (spec.widthFromArgument)
            width = std::clamp(static_cast<int>(argumentAt(next++).toInt()), -256, 256);
        if (spec.precisionFromArgument)
            precision = std::clamp(static_cast<int>(argumentAt(next++).toInt()), 0, 256);
        // A negative width from an argument means left alignment, so -8 acts as "-" with width 8.
        // The clamp above keeps the negation in range.
        if (width < 0 && spec.widthFromArgument) {
            spec.flags += '-';
            width = -width;
        }
        // A positional value leaves `next` alone, so later plain conversions go on from where the
        // last plain one stopped.
        const QVariant value =
            spec.position > 0 ? argumentAt(spec.position - 1) : argumentAt(next++);
        switch (spec.conversion) {
        case '@':
            // The -1 keeps a precision from cutting a description short; only the width applies.
            out += pad(describe(value), spec, width, -1);
            break;
        case 's':
        case 'S':
            out += pad(value.toString(), spec, width, precision);
            break;
        case 'p':
            out += pad(QStringLiteral("0x%1").arg(value.toULongLong(), 0, 16), spec, width, -1);
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
        case 'c':
            out += printfOne(spec, width, precision, value);
            break;
        default:
            // Not a conversion: keep the text as written.
            out += fmt.mid(start, i - start + 1);
            break;
        }
    }
    return out;
}

// Other_Control covers tab and newline too. The bidirectional controls are in Unicode's format
// category instead, so they are listed by number; other format characters, such as the zero-width
// joiner U+200D, are let through.
bool isHiddenControl(QChar c) {
    const char16_t u = c.unicode();
    return c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace Platform
