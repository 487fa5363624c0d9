/*
 * Turns a QVariant tree into XML property list text by walking it twice with the same templated
 * code. Writer::run first refuses values that are not property lists, then sends the document to a
 * Counter that adds up bytes, and only if the sum is within the limit sends it to a Buffer.
 * value() picks the element by the variant's type and recurses through list() and map(). While
 * measuring, m_sizes remembers lengths by storage address, so shared values are not walked again.
 * Both walks must come to the same bytes, or the limit would be checked against the wrong length.
 */
#include "Platform/Core/XmlPropertyListWriter.h"

#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace Platform::XmlPropertyListWriter {

namespace {

// Has the same put and indent as Buffer, so the templates below run on either. Code that knows a
// length without making the text adds to size directly.
struct Counter {
    qint64 size = 0;
    void put(QByteArrayView bytes) { size += bytes.size(); }
    void indent(int depth) { size += depth; }
};

struct Buffer {
    QByteArray out;
    void put(QByteArrayView bytes) { out.append(bytes); }
    void indent(int depth) { out.append(depth, '\t'); }
};

// A list, dictionary or string held by the value: its storage names it while the value lives.
struct SharedKey {
    const void* storage;
    qsizetype size;
    // Tells apart the uses of one storage: -1 for a string, otherwise a letter for the kind of
    // container times 256 plus the depth. A QVariantMap at depth 2 gives 'd' * 256 + 2 = 25602.
    // Depth counts because a deeper container has longer indents and so another length.
    int kindAndDepth;
    bool operator==(const SharedKey&) const = default;
};

// Uses the fields that operator== compares, so equal keys hash alike, as QHash requires.
size_t qHash(const SharedKey& key, size_t seed) {
    return qHashMulti(seed, key.storage, key.size, key.kindAndDepth);
}

QByteArray escaped(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // Text without these three characters goes back without a second copy. Quotes need no escape,
    // since strings are put between tags and not into attributes.
    if (!utf8.contains('&') && !utf8.contains('<') && !utf8.contains('>'))
        return utf8;
    QByteArray out;
    out.reserve(utf8.size() + 16);
    // Going byte by byte works in UTF-8, where the bytes of a longer character are 0x80 or above
    // and cannot equal one of the three. A single pass also keeps the ampersand of an inserted
    // escape from being escaped again.
    for (char c : std::as_const(utf8)) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            // Control characters go as they are, as libplist and other writers put them; the
            // reader here takes them back.
            out.append(c);
        }
    }
    return out;
}

QByteArray real(double d) {
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "+infinity" : "-infinity";
    // 17 significant digits are enough for a double to read back as the same value: 0.1 is written
    // as 0.10000000000000001.
    return QByteArray::number(d, 'g', 17);
}

// Whole seconds in UTC, as the form has them; an empty <date> makes the file unreadable. An
// invalid date is written as the reference date 2001-01-01, as the binary form writes it, and
// a date beyond the four-digit years as the nearest one they hold. The text is made here, not
// by QDateTime::toString: a process's standard preferences are written one last time while
// it ends, after Qt has let go of what its date texts need, and its text is then empty.
QByteArray isoDate(const QDateTime& date) {
    static const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime kFirst(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    static const QDateTime kLast(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    QDateTime utc = date.isValid() ? date.toUTC() : kReference;
    // The converted date is tested as well, so that the clamp and the fields below work on a valid
    // one.
    if (!utc.isValid())
        utc = kReference;
    // Clamped after the change to UTC, since that shift can cross a year's end: 9999-12-31 23:30
    // in a zone two hours behind UTC is already in the year 10000 and becomes the last second of
    // 9999. With years 1 to 9999 the text is 20 characters and fits the buffer.
    utc = std::clamp(utc, kFirst, kLast);
    const QDate day = utc.date();
    const QTime time = utc.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", day.year(), day.month(),
                  day.day(), time.hour(), time.minute(), time.second());
    return QByteArray(text);
}

// The keys in m_sizes are addresses inside the value being written, so a Writer serves one run
// over one root that stays unchanged meanwhile.
class Writer {
public:
    explicit Writer(qint64 maxBytes) : m_maxBytes(maxBytes) {}

    QByteArray run(const QVariant& root, QString* problem, bool* tooLarge) {
        if (tooLarge)
            *tooLarge = false;
        Error refused;
        if (!PropertyList::isPropertyListValue(root, &refused)) {
            if (problem)
                *problem = refused.message;
            return {};
        }
        Counter counter;
        document(counter, root);
        // A text of exactly m_maxBytes is allowed. An empty result can only mean a refusal, since
        // a written document has at least its header.
        if (counter.size > m_maxBytes) {
            if (problem)
                *problem = QStringLiteral("The property list would take more than %1 bytes as XML")
                               .arg(m_maxBytes);
            if (tooLarge)
                *tooLarge = true;
            return {};
        }
        Buffer buffer;
        buffer.out.reserve(static_cast<qsizetype>(counter.size));
        document(buffer, root);
        return buffer.out;
    }

private:
    template <typename Sink> void document(Sink& sink, const QVariant& root) {
        sink.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                 "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                 "<plist version=\"1.0\">\n");
        value(sink, root, 0);
        sink.put("</plist>\n");
    }

    // The escaped text of a string, once per string storage while measuring.
    template <typename Sink> void text(Sink& sink, const QString& string) {
        if constexpr (std::is_same_v<Sink, Counter>) {
            const SharedKey key{string.constData(), string.size(), -1};
            // Empty strings skip the table: their length is 0 whatever their storage.
            if (!string.isEmpty()) {
                const auto known = m_sizes.constFind(key);
                if (known != m_sizes.cend()) {
                    sink.size += *known;
                    return;
                }
            }
            const qint64 size = escaped(string).size();
            if (!string.isEmpty())
                m_sizes.insert(key, size);
            sink.size += size;
        } else {
            sink.put(escaped(string));
        }
    }

    // The views may point at temporaries made in the caller's argument list, which last until the
    // call returns, so a sink has to count or copy the bytes at once. Elements without content
    // pass their whole tag as `open` and leave the rest empty.
    template <typename Sink>
    void leaf(Sink& sink, int depth, QByteArrayView open, QByteArrayView body,
              QByteArrayView close) {
        sink.indent(depth);
        sink.put(open);
        sink.put(body);
        sink.put(close);
        sink.put("\n");
    }

    template <typename Sink>
    void string(Sink& sink, const QString& s, int depth, bool key = false) {
        sink.indent(depth);
        sink.put(key ? "<key>" : "<string>");
        text(sink, s);
        sink.put(key ? "</key>\n" : "</string>\n");
    }

    // Members of a shared container are measured once for each depth it appears at.
    template <typename Sink, typename Members>
    void container(Sink& sink, const SharedKey& key, Members members) {
        // Counts into a fresh Counter, so that the length of this container alone can be stored.
        // If 30 lists each hold the next one twice through shared storage, the last appears 2^30
        // times in the text, yet each is walked once here.
        if constexpr (std::is_same_v<Sink, Counter>) {
            if (key.storage) {
                const auto known = m_sizes.constFind(key);
                if (known != m_sizes.cend()) {
                    sink.size += *known;
                    return;
                }
            }
            Counter inner;
            members(inner);
            if (key.storage)
                m_sizes.insert(key, inner.size);
            sink.size += inner.size;
        } else {
            members(sink);
        }
    }

    template <typename Sink, typename List> void list(Sink& sink, const List& items, int depth) {
        // The empty case has to go first, as the key takes the address of the first item.
        // Implicitly shared copies of a list have that address in common, which is how they are
        // recognised.
        if (items.isEmpty()) {
            leaf(sink, depth, "<array/>", {}, {});
            return;
        }
        const SharedKey key{&*items.cbegin(), items.size(), 'a' * 256 + depth};
        container(sink, key, [&](auto& out) {
            out.indent(depth);
            out.put("<array>\n");
            for (const auto& item : items) {
                if constexpr (std::is_same_v<std::decay_t<decltype(item)>, QVariant>)
                    value(out, item, depth + 1);
                else
                    string(out, item, depth + 1);
            }
            out.indent(depth);
            out.put("</array>\n");
        });
    }

    template <typename Sink, typename Map>
    void map(Sink& sink, const Map& items, int depth, bool sort) {
        if (items.isEmpty()) {
            leaf(sink, depth, "<dict/>", {}, {});
            return;
        }
        const SharedKey key{&*items.cbegin(), items.size(), (sort ? 'h' : 'd') * 256 + depth};
        container(sink, key, [&](auto& out) {
            out.indent(depth);
            out.put("<dict>\n");
            QList<QString> keys = items.keys();
            // A hash has no order of its own: its keys are written sorted, as a map's are.
            if (sort)
                std::sort(keys.begin(), keys.end());
            // The names in `keys` share their storage with those in the container, so a name
            // measured earlier is found again in m_sizes.
            for (const QString& name : std::as_const(keys)) {
                string(out, name, depth + 1, true);
                value(out, *items.constFind(name), depth + 1);
            }
            out.indent(depth);
            out.put("</dict>\n");
        });
    }

    template <typename Sink> void value(Sink& sink, const QVariant& v, int depth) {
        // Compared ahead of the switch because a type registered by the program has no constant id
        // to use as a case label.
        if (v.metaType() == QMetaType::fromType<PropertyListUid>()) {
            sink.indent(depth);
            sink.put("<dict>\n");
            string(sink, QStringLiteral("CF$UID"), depth + 1, true);
            leaf(sink, depth + 1, "<integer>", QByteArray::number(v.value<PropertyListUid>().value),
                 "</integer>");
            sink.indent(depth);
            sink.put("</dict>\n");
            return;
        }
        // The ids are matched exactly, which makes the casts of constData() valid and lets
        // containers and strings be read in place.
        switch (v.metaType().id()) {
        case QMetaType::QVariantList:
            return list(sink, *static_cast<const QVariantList*>(v.constData()), depth);
        case QMetaType::QStringList:
            return list(sink, *static_cast<const QStringList*>(v.constData()), depth);
        case QMetaType::QVariantMap:
            return map(sink, *static_cast<const QVariantMap*>(v.constData()), depth, false);
        case QMetaType::QVariantHash:
            return map(sink, *static_cast<const QVariantHash*>(v.constData()), depth, true);
        case QMetaType::QString:
            return string(sink, *static_cast<const QString*>(v.constData()), depth);
        case QMetaType::QByteArray: {
            const auto& bytes = *static_cast<const QByteArray*>(v.constData());
            if constexpr (std::is_same_v<Sink, Counter>) {
                sink.indent(depth);
                // Base64 turns each started group of 3 bytes into 4 characters, so the length is
                // known without encoding: 4 bytes give (4 + 2) / 3 * 4 = 8. This has to agree with
                // what leaf() writes below, newline included.
                sink.size += qint64(sizeof("<data></data>\n")) - 1 + (bytes.size() + 2) / 3 * 4;
            } else {
                leaf(sink, depth, "<data>", bytes.toBase64(), "</data>");
            }
            return;
        }
        case QMetaType::Bool:
            return leaf(sink, depth, v.toBool() ? "<true/>" : "<false/>", {}, {});
        case QMetaType::Double:
        case QMetaType::Float:
            return leaf(sink, depth, "<real>", real(v.toDouble()), "</real>");
        // Unsigned types have their own branch because values above 9223372036854775807 do not fit
        // the signed conversion in the default branch.
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            return leaf(sink, depth, "<integer>", QByteArray::number(v.toULongLong()),
                        "</integer>");
        case QMetaType::QDateTime:
            return leaf(sink, depth, "<date>", isoDate(v.toDateTime()), "</date>");
        default:
            // The other integers; isPropertyListValue let nothing else through.
            return leaf(sink, depth, "<integer>", QByteArray::number(v.toLongLong()), "</integer>");
        }
    }

    qint64 m_maxBytes;
    QHash<SharedKey, qint64> m_sizes;
};

} // namespace

QByteArray write(const QVariant& root, qint64 maxBytes, QString* problem, bool* tooLarge) {
    return Writer(maxBytes).run(root, problem, tooLarge);
}

} // namespace Platform::XmlPropertyListWriter
