#include "QuorbitEditor/InAppMessages/CompactJson.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QLocale>

#include <cmath>

namespace CompactJson {

namespace {

char hexDigit(unsigned value) {
    return "0123456789abcdef"[value & 0xf];
}

// Escapes as Qt's writer does: the quote, the backslash and control characters below 0x20
// (short forms where JSON has them, else \u00xx), everything else as UTF-8, and a surrogate
// without its partner as \uxxxx.
void appendString(QByteArray& out, const QString& text) {
    const char16_t* src = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = src + text.size();
    const qsizetype start = out.size();
    // Six bytes is the most one code unit becomes; the quotes make two more.
    out.resize(start + 6 * text.size() + 2);
    char* cursor = out.data() + start;
    *cursor++ = '"';
    while (src != end) {
        // Most text is plain ASCII: copied in one tight run.
        while (src != end && *src < 0x80 && *src >= 0x20 && *src != '"' && *src != '\\')
            *cursor++ = char(*src++);
        if (src == end)
            break;
        const char16_t u = *src++;
        if (u < 0x80) {
            *cursor++ = '\\';
            switch (u) {
            case '"':
                *cursor++ = '"';
                break;
            case '\\':
                *cursor++ = '\\';
                break;
            case '\b':
                *cursor++ = 'b';
                break;
            case '\f':
                *cursor++ = 'f';
                break;
            case '\n':
                *cursor++ = 'n';
                break;
            case '\r':
                *cursor++ = 'r';
                break;
            case '\t':
                *cursor++ = 't';
                break;
            default:
                *cursor++ = 'u';
                *cursor++ = '0';
                *cursor++ = '0';
                *cursor++ = hexDigit(u >> 4);
                *cursor++ = hexDigit(u);
            }
        } else if (u < 0x800) {
            *cursor++ = char(0xc0 | (u >> 6));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *cursor++ = char(0xe0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            *cursor++ = char(0xf0 | (c >> 18));
            *cursor++ = char(0x80 | ((c >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((c >> 6) & 0x3f));
            *cursor++ = char(0x80 | (c & 0x3f));
        } else {
            *cursor++ = '\\';
            *cursor++ = 'u';
            *cursor++ = hexDigit(u >> 12);
            *cursor++ = hexDigit(u >> 8);
            *cursor++ = hexDigit(u >> 4);
            *cursor++ = hexDigit(u);
        }
    }
    *cursor++ = '"';
    out.truncate(cursor - out.constData());
}

// Over both values and references into a container, so members are not copied out to be read.
template <typename Value> void appendValue(QByteArray& out, const Value& value);

void appendMap(QByteArray& out, const QCborMap& map) {
    out += '{';
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, it.key().toString());
        out += ':';
        appendValue(out, it.value());
    }
    out += '}';
}

template <typename Value> void appendValue(QByteArray& out, const Value& value) {
    switch (value.type()) {
    case QCborValue::True:
        out += "true";
        break;
    case QCborValue::False:
        out += "false";
        break;
    case QCborValue::Integer:
        out += QByteArray::number(value.toInteger());
        break;
    case QCborValue::Double: {
        const double number = value.toDouble();
        // JSON has no infinities or NaN.
        out += std::isfinite(number)
                   ? QByteArray::number(number, 'g', QLocale::FloatingPointShortest)
                   : QByteArray("null");
        break;
    }
    case QCborValue::String:
        appendString(out, value.toString());
        break;
    case QCborValue::Array: {
        out += '[';
        const QCborArray array = value.toArray();
        for (auto it = array.cbegin(); it != array.cend(); ++it) {
            if (it != array.cbegin())
                out += ',';
            appendValue(out, *it);
        }
        out += ']';
        break;
    }
    case QCborValue::Map:
        appendMap(out, value.toMap());
        break;
    default:
        out += "null";
    }
}

} // namespace

QByteArray write(const QJsonObject& object) {
    QByteArray out;
    out.reserve(256);
    // The map shares the object's storage, which keeps integers and doubles apart as the JSON
    // value does not.
    appendMap(out, QCborMap::fromJsonObject(object));
    return out;
}

} // namespace CompactJson
