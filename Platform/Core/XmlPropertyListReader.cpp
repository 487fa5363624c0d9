#include "Platform/Core/XmlPropertyListReader.h"

#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform::XmlPropertyListReader {

namespace {

// Control characters (other than tab and line ends) and the noncharacters U+FFFE and
// U+FFFF cannot stand in XML 1.0, yet writers of property lists, libplist's among them, put
// them into strings as they are; refusing them would declare a preferences file damaged
// because one of its strings held an escape character. In UTF-8 input a control character
// is a single byte and U+FFFE/U+FFFF are EF BF BE/BF, so each is carried through the XML
// parser as one of the noncharacters U+FDD0…U+FDEF (which XML allows) and turned back in
// the text: U+FDD0 + the control character, and the unused slots of tab and line feed for
// U+FFFE and U+FFFF.
bool isControlByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
}

constexpr char16_t kControlStandIn = 0xFDD0;
constexpr char16_t kFFFEStandIn = kControlStandIn + '\t';
constexpr char16_t kFFFFStandIn = kControlStandIn + '\n';

// U+FFFE or U+FFFF starting at `i`.
bool isNonCharacterAt(const QByteArray& data, qsizetype i) {
    return i + 2 < data.size() && data[i] == '\xEF' && data[i + 1] == '\xBF' &&
           (data[i + 2] == '\xBE' || data[i + 2] == '\xBF');
}

std::optional<QByteArray> withStandIns(const QByteArray& data) {
    bool needed = false;
    for (qsizetype i = 0; i < data.size() && !needed; ++i)
        needed = isControlByte(data[i]) || isNonCharacterAt(data, i);
    if (!needed)
        return std::nullopt;
    // UTF-16 input holds zero bytes everywhere; it is left to the parser as it is.
    if (data.startsWith("\xff\xfe") || data.startsWith("\xfe\xff") ||
        (data.size() > 1 && (data[0] == '\0' || data[1] == '\0')))
        return std::nullopt;
    QByteArray out;
    out.reserve(data.size() + 64);
    for (qsizetype i = 0; i < data.size(); ++i) {
        char16_t standIn = 0;
        if (isControlByte(data[i])) {
            standIn = kControlStandIn + static_cast<unsigned char>(data[i]);
        } else if (isNonCharacterAt(data, i)) {
            standIn = data[i + 2] == '\xBE' ? kFFFEStandIn : kFFFFStandIn;
            i += 2;
        } else {
            out.append(data[i]);
            continue;
        }
        out.append(static_cast<char>(0xE0 | (standIn >> 12)));
        out.append(static_cast<char>(0x80 | ((standIn >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (standIn & 0x3F)));
    }
    return out;
}

// The character a stand-in carried.
QChar original(QChar c) {
    const char16_t u = c.unicode();
    if (u == kFFFEStandIn)
        return QChar(char16_t(0xFFFE));
    if (u == kFFFFStandIn)
        return QChar(char16_t(0xFFFF));
    if (u >= kControlStandIn && u < kControlStandIn + 0x20)
        return QChar(static_cast<char16_t>(u - kControlStandIn));
    return c;
}

class Reader {
public:
    Reader(const QByteArray& data, int maxNesting, std::int64_t maxValues, QStringList* dropped)
        : m_standIns(withStandIns(data)), m_xml(m_standIns ? *m_standIns : data),
          m_maxNesting(maxNesting), m_maxValues(maxValues), m_dropped(dropped) {}

    std::optional<QVariant> run(QString* problem) {
        auto result = document();
        if (!result && problem)
            *problem = m_problem.isEmpty() ? QStringLiteral("the XML is damaged") : m_problem;
        return result;
    }

private:
    // Anything but a damaged leaf stops the reading, whatever was dropped before.
    std::optional<QVariant> refuse(const QString& why) {
        if (m_problem.isEmpty() || m_leafDamaged)
            m_problem = why;
        m_leafDamaged = false;
        return std::nullopt;
    }

    // A leaf whose element is whole but whose text means nothing: the reader stands after its
    // end tag and can go on, so a caller that asked for it loses only that value.
    std::optional<QVariant> damagedLeaf(const QString& why) {
        const bool onlyLeaves = m_problem.isEmpty() || m_leafDamaged;
        const QString first = m_problem;
        refuse(why);
        if (onlyLeaves && !first.isEmpty())
            m_problem = first;
        m_leafDamaged = onlyLeaves;
        return std::nullopt;
    }

    std::optional<QVariant> xmlProblem() {
        if (m_xml.hasError())
            return refuse(QStringLiteral("the XML is damaged (line %1: %2)")
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.errorString()));
        return refuse(QStringLiteral("the XML ends early"));
    }

    // The next start or end element; text between elements must be white space.
    bool nextElement() {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    refuse(QStringLiteral("the property list has text outside its values"));
                    return false;
                }
                break;
            case QXmlStreamReader::Invalid:
                return false;
            default: // declarations, comments, processing instructions
                break;
            }
        }
        return false;
    }

    std::optional<QVariant> document() {
        if (!nextElement())
            return xmlProblem();
        if (!m_xml.isStartElement() || m_xml.name() != QLatin1String("plist"))
            return refuse(QStringLiteral("the XML is not a property list"));
        if (!nextElement())
            return xmlProblem();
        if (!m_xml.isStartElement())
            return refuse(QStringLiteral("the property list is empty"));
        auto root = value(0);
        if (!root)
            return root;
        if (!nextElement())
            return xmlProblem();
        if (!m_xml.isEndElement())
            return refuse(QStringLiteral("the property list holds more than one value"));
        // Anything after the root element is the XML parser's to judge.
        while (!m_xml.atEnd())
            m_xml.readNext();
        if (m_xml.hasError())
            return xmlProblem();
        return root;
    }

    // The text of a leaf element, up to its end tag; comments inside are skipped.
    std::optional<QString> text() {
        QString result;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                result += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                if (m_standIns) {
                    for (QChar& c : result)
                        c = original(c);
                }
                return result;
            case QXmlStreamReader::StartElement:
                refuse(QStringLiteral("a value of the property list holds an element"));
                return std::nullopt;
            case QXmlStreamReader::Invalid:
                xmlProblem();
                return std::nullopt;
            default:
                break;
            }
        }
        xmlProblem();
        return std::nullopt;
    }

    // At the start element of a value; returns after its end element.
    std::optional<QVariant> value(int depth) {
        if (++m_values > m_maxValues)
            return refuse(
                QStringLiteral("the property list holds more than %1 values").arg(m_maxValues));
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("array") || name == QLatin1String("dict")) {
            if (depth >= m_maxNesting)
                return refuse(QStringLiteral("the property list is nested more than %1 deep")
                                  .arg(m_maxNesting));
            return name == QLatin1String("array") ? array(depth) : dictionary(depth);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const auto body = text();
            if (!body)
                return std::nullopt;
            if (!body->trimmed().isEmpty())
                return damagedLeaf(QStringLiteral("a boolean of the property list holds text"));
            return QVariant(name == QLatin1String("true"));
        }
        const auto body = text();
        if (!body)
            return std::nullopt;
        if (name == QLatin1String("string") || name == QLatin1String("key"))
            return QVariant(*body);
        if (name == QLatin1String("integer"))
            return integer(body->trimmed());
        if (name == QLatin1String("real"))
            return real(body->trimmed());
        if (name == QLatin1String("data")) {
            QByteArray base64 = body->toLatin1();
            base64.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            auto decoded =
                QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return damagedLeaf(
                    QStringLiteral("a data value of the property list is not base64"));
            return QVariant(*decoded);
        }
        if (name == QLatin1String("date")) {
            const QDateTime date = QDateTime::fromString(body->trimmed(), Qt::ISODate);
            if (!date.isValid())
                return damagedLeaf(QStringLiteral("a date of the property list is damaged"));
            return QVariant(date.toUTC());
        }
        return refuse(QStringLiteral("the property list holds an unknown element <%1>").arg(name));
    }

    // Decimal or, after "0x", hexadecimal, with an optional sign, as writers put them.
    // Values above the signed range stay unsigned.
    std::optional<QVariant> integer(const QString& text) {
        QStringView digits(text);
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative || digits.startsWith(QLatin1Char('+')))
            digits = digits.mid(1);
        int base = 10;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            digits = digits.mid(2);
        }
        bool ok = !digits.isEmpty() && digits.front().isLetterOrNumber();
        const qulonglong magnitude = ok ? digits.toULongLong(&ok, base) : 0;
        constexpr qulonglong kSignedMax = qulonglong(std::numeric_limits<qlonglong>::max());
        if (!ok || (negative && magnitude > kSignedMax + 1))
            return damagedLeaf(QStringLiteral("an integer of the property list is damaged"));
        if (negative)
            return QVariant(static_cast<qlonglong>(0 - magnitude));
        if (magnitude > kSignedMax)
            return QVariant(magnitude);
        return QVariant(static_cast<qlonglong>(magnitude));
    }

    std::optional<QVariant> real(const QString& text) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return QVariant(d);
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") ||
            lower == QLatin1String("infinity") || lower == QLatin1String("+infinity"))
            return QVariant(std::numeric_limits<double>::infinity());
        if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity"))
            return QVariant(-std::numeric_limits<double>::infinity());
        return damagedLeaf(QStringLiteral("a real number of the property list is damaged"));
    }

    std::optional<QVariant> array(int depth) {
        QVariantList list;
        bool damaged = false;
        while (nextElement()) {
            if (m_xml.isEndElement())
                return damaged ? std::nullopt : std::optional<QVariant>(QVariant(list));
            auto item = value(depth + 1);
            if (!item) {
                // A list missing one item is not the list that was written: the whole list is
                // damaged, but it is read to its end so the dictionary holding it can go on.
                if (!m_dropped || !m_leafDamaged)
                    return std::nullopt;
                damaged = true;
                continue;
            }
            list.append(*item);
        }
        return xmlProblem();
    }

    std::optional<QVariant> dictionary(int depth) {
        QVariantMap map;
        while (nextElement()) {
            if (m_xml.isEndElement()) {
                return QVariant(map);
            }
            if (m_xml.name() != QLatin1String("key"))
                return refuse(QStringLiteral("a dictionary of the property list has a key that "
                                             "is not a string"));
            const auto key = text();
            if (!key)
                return std::nullopt;
            if (!nextElement())
                return xmlProblem();
            if (!m_xml.isStartElement())
                return refuse(QStringLiteral("a key of the property list has no value"));
            auto item = value(depth + 1);
            if (!item) {
                if (!m_dropped || !m_leafDamaged)
                    return std::nullopt;
                m_dropped->append(QStringLiteral("%1 (%2)").arg(*key, m_problem));
                m_problem.clear();
                m_leafDamaged = false;
                continue;
            }
            map.insert(*key, *item);
        }
        return xmlProblem();
    }

    std::optional<QByteArray> m_standIns; // the input with what XML cannot hold carried
    QXmlStreamReader m_xml;
    int m_maxNesting;
    std::int64_t m_maxValues;
    std::int64_t m_values = 0;
    QString m_problem;
    QStringList* m_dropped;
    bool m_leafDamaged = false; // m_problem is a damaged leaf, nothing worse
};

} // namespace

// Whether the data can be XML at all: its first character other than white space (after a
// byte-order mark; in UTF-8 or UTF-16) is '<'. Anything else is refused before the parser
// makes its UTF-16 copy of the whole buffer, which for a large file that is no property list
// would cost twice its size for nothing.
bool mayBeXml(const QByteArray& data) {
    qsizetype i = 0;
    int step = 1, offset = 0; // UTF-16: the byte of each unit that holds an ASCII character
    if (data.startsWith("\xEF\xBB\xBF")) {
        i = 3;
    } else if (data.startsWith("\xFF\xFE")) {
        i = 2, step = 2;
    } else if (data.startsWith("\xFE\xFF")) {
        i = 2, step = 2, offset = 1;
    } else if (data.size() > 1 && data[0] == '\0' && data[1] != '\0') {
        step = 2, offset = 1;
    } else if (data.size() > 1 && data[0] != '\0' && data[1] == '\0') {
        step = 2;
    }
    for (; i + offset < data.size(); i += step) {
        if (step == 2 && data[i + 1 - offset] != '\0')
            return false;
        const char c = data[i + offset];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '<';
    }
    return false;
}

std::optional<QVariant> read(const QByteArray& data, int maxNesting, std::int64_t maxValues,
                             QString* problem, QStringList* dropped) {
    if (!mayBeXml(data)) {
        if (problem)
            *problem = QStringLiteral("it does not begin with '<' and is no XML");
        return std::nullopt;
    }
    return Reader(data, maxNesting, maxValues, dropped).run(problem);
}

} // namespace Platform::XmlPropertyListReader
