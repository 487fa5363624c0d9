#include "Platform/Core/BinaryPropertyListWriter.h"

#include "Platform/Core/PropertyList.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

namespace Platform::BinaryPropertyListWriter {

namespace {

int bytesFor(quint64 v) {
    if (v <= 0xff)
        return 1;
    if (v <= 0xffff)
        return 2;
    if (v <= 0xffffffffu)
        return 4;
    return 8;
}

// One append of the whole number: archives of many objects write millions of them.
void appendBigEndian(QByteArray& out, quint64 v, int size) {
    const qsizetype at = out.size();
    out.resize(at + size);
    char* bytes = out.data() + at;
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((v >> (8 * (size - 1 - i))) & 0xff);
}

struct Node {
    QVariant value;            // scalars
    std::vector<quint64> refs; // containers: members, or keys then values
    char kind = 0;             // 'a' array, 'd' dictionary, 's' scalar, 'x' streamed data
};

// Where the bytes go: a buffer handed back whole, or a device it is emptied into a few hundred
// kilobytes at a time, streamed data going straight to the device.
class Output {
public:
    explicit Output(QIODevice* device) : m_device(device) {}

    QByteArray& bytes() { return m_bytes; }
    quint64 position() const { return static_cast<quint64>(m_flushed + m_bytes.size()); }

    bool settle() { return !m_device || m_bytes.size() < kFlushBytes || flush(); }

    bool streamed(const PropertyListStreamedData& data) {
        if (!data.write)
            return fail(QStringLiteral("A streamed value has nothing to write"));
        if (!m_device) {
            QBuffer buffer(&m_bytes);
            buffer.open(QIODevice::WriteOnly | QIODevice::Append);
            const qsizetype before = m_bytes.size();
            if (!data.write(buffer) || m_bytes.size() - before != data.size)
                return fail(QStringLiteral("A streamed value did not write the bytes it promised"));
            return true;
        }
        if (!flush())
            return false;
        const qint64 before = m_device->pos();
        if (!data.write(*m_device))
            return fail(QStringLiteral("A streamed value could not be written: %1")
                            .arg(m_device->errorString()));
        if (!m_device->isSequential() && m_device->pos() - before != data.size)
            return fail(QStringLiteral("A streamed value did not write the bytes it promised"));
        m_flushed += data.size;
        return true;
    }

    bool flush() {
        if (!m_device || m_bytes.isEmpty())
            return true;
        if (m_device->write(m_bytes) != m_bytes.size())
            return fail(QStringLiteral("The property list could not be written: %1")
                            .arg(m_device->errorString()));
        m_flushed += m_bytes.size();
        m_bytes.resize(0);
        return true;
    }

    const QString& problem() const { return m_problem; }

private:
    static constexpr qsizetype kFlushBytes = 256 * 1024;

    bool fail(const QString& problem) {
        if (m_problem.isEmpty())
            m_problem = problem;
        return false;
    }

    QIODevice* m_device;
    QByteArray m_bytes;
    qint64 m_flushed = 0;
    QString m_problem;
};

class Writer {
public:
    bool run(const QVariant& root, Output& out, QString* problem) {
        auto refuse = [&](const QString& why) {
            if (problem)
                *problem = why;
            return false;
        };
        // Weighed first: the readers refuse what stands for more values than their budget,
        // so nothing is written that would not read back.
        Error refused;
        if (!PropertyList::isPropertyListValue(root, &refused))
            return refuse(refused.message);
        flatten(root);
        if (!m_problem.isEmpty())
            return refuse(m_problem);
        const int refSize = bytesFor(m_nodes.size());
        out.bytes().append("bplist00");
        // Most nodes take a few bytes and their references; growing by doubling copies it all.
        // Streamed values go past the buffer when there is a device, into it when not.
        out.bytes().reserve(static_cast<qsizetype>(m_nodes.size()) * (8 + 2 * refSize) + 64 +
                            m_inlineBytes);
        std::vector<quint64> offsets;
        offsets.reserve(m_nodes.size());
        for (const Node& node : m_nodes) {
            offsets.push_back(out.position());
            if (node.kind == 'x') {
                const auto data = node.value.value<PropertyListStreamedData>();
                marker(out.bytes(), 0x4, static_cast<quint64>(data.size));
                if (!out.streamed(data))
                    return refuse(out.problem());
                continue;
            }
            writeNode(out.bytes(), node, refSize);
            if (!out.settle())
                return refuse(out.problem());
        }
        const quint64 table = out.position();
        const int offsetSize = bytesFor(table);
        for (quint64 offset : offsets) {
            appendBigEndian(out.bytes(), offset, offsetSize);
            if (!out.settle())
                return refuse(out.problem());
        }
        QByteArray& bytes = out.bytes();
        bytes.append(QByteArray(6, '\0'));
        bytes.append(static_cast<char>(offsetSize));
        bytes.append(static_cast<char>(refSize));
        appendBigEndian(bytes, m_nodes.size(), 8);
        appendBigEndian(bytes, 0, 8);
        appendBigEndian(bytes, table, 8);
        if (!out.flush())
            return refuse(out.problem());
        return true;
    }

private:
    quint64 add(Node node) {
        m_nodes.push_back(std::move(node));
        return m_nodes.size() - 1;
    }

    // A list or dictionary shared by several places of the value is one object of the table,
    // referred to from each: written per place, a list nested in itself twice per level is
    // small in memory and vast on disk. Its storage names it while the value lives.
    struct SharedKey {
        const void* storage;
        qsizetype size;
        char kind;
        bool operator==(const SharedKey&) const = default;
    };
    friend size_t qHash(const SharedKey& key, size_t seed) {
        return qHashMulti(seed, key.storage, key.size, key.kind);
    }

    template <typename Container> static SharedKey keyOf(const Container& items, char kind) {
        return SharedKey{items.isEmpty() ? nullptr : &*items.cbegin(), items.size(), kind};
    }

    std::optional<quint64> known(const SharedKey& key) const {
        if (!key.storage)
            return std::nullopt;
        const auto it = m_shared.constFind(key);
        if (it == m_shared.cend())
            return std::nullopt;
        return *it;
    }

    quint64 flattenString(const QString& s) {
        // Copies of one string share their characters: those are looked up without hashing
        // the text again.
        const SharedKey key{s.constData(), s.size(), 's'};
        if (const auto index = known(key))
            return *index;
        quint64 index;
        const auto it = m_strings.constFind(s);
        if (it != m_strings.cend()) {
            index = *it;
        } else {
            index = add(Node{s, {}, 's'});
            m_strings.insert(s, index);
        }
        if (!s.isEmpty())
            m_shared.insert(key, index);
        return index;
    }

    template <typename List> quint64 flattenList(const List& list) {
        const SharedKey key = keyOf(list, 'a');
        if (const auto index = known(key))
            return *index;
        const quint64 index = add(Node{{}, {}, 'a'});
        std::vector<quint64> refs;
        refs.reserve(static_cast<std::size_t>(list.size()));
        for (const auto& item : list) {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, QVariant>)
                refs.push_back(flatten(item));
            else
                refs.push_back(flattenString(item));
        }
        m_nodes[index].refs = std::move(refs);
        if (key.storage)
            m_shared.insert(key, index);
        return index;
    }

    template <typename Map> quint64 flattenMap(const Map& map, char kind) {
        const SharedKey key = keyOf(map, kind);
        if (const auto index = known(key))
            return *index;
        const quint64 index = add(Node{{}, {}, 'd'});
        // Walked in place, each member reached once: no copy of the keys, no lookup per key.
        // A hash has no order of its own: its entries are written sorted by key, as a map's are.
        using Entry = typename Map::const_iterator;
        std::vector<Entry> entries;
        entries.reserve(static_cast<std::size_t>(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.push_back(it);
        if (kind == 'h')
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.key() < b.key(); });
        const std::size_t n = entries.size();
        std::vector<quint64> refs(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            refs[i] = flattenString(entries[i].key());
            refs[i + n] = flatten(entries[i].value());
        }
        m_nodes[index].refs = std::move(refs);
        if (key.storage)
            m_shared.insert(key, index);
        return index;
    }

    quint64 flatten(const QVariant& v) {
        // Asked once: QVariant::metaType is a call into Qt, and this runs for every value.
        const QMetaType type = v.metaType();
        if (type == QMetaType::fromType<PropertyListUid>())
            return add(Node{v, {}, 's'});
        if (type == QMetaType::fromType<PropertyListStreamedData>()) {
            m_inlineBytes += v.value<PropertyListStreamedData>().size;
            return add(Node{v, {}, 'x'});
        }
        switch (type.id()) {
        case QMetaType::QString:
            return flattenString(*static_cast<const QString*>(v.constData()));
        case QMetaType::QByteArray:
        case QMetaType::Bool:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::QDateTime:
            return add(Node{v, {}, 's'});
        case QMetaType::QVariantList:
            return flattenList(*static_cast<const QVariantList*>(v.constData()));
        case QMetaType::QStringList:
            return flattenList(*static_cast<const QStringList*>(v.constData()));
        case QMetaType::QVariantMap:
            return flattenMap(*static_cast<const QVariantMap*>(v.constData()), 'd');
        case QMetaType::QVariantHash:
            return flattenMap(*static_cast<const QVariantHash*>(v.constData()), 'h');
        default:
            m_problem = QStringLiteral("A value of type %1 cannot be stored in a property list")
                            .arg(QString::fromLatin1(v.typeName()));
            return 0;
        }
    }

    static void marker(QByteArray& out, unsigned kind, quint64 count) {
        if (count < 15) {
            out.append(static_cast<char>((kind << 4) | count));
            return;
        }
        out.append(static_cast<char>((kind << 4) | 0x0f));
        const int size = bytesFor(count);
        out.append(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(out, count, size);
    }

    static void writeNode(QByteArray& out, const Node& node, int refSize) {
        if (node.kind != 's') {
            const quint64 count = node.kind == 'd' ? node.refs.size() / 2 : node.refs.size();
            marker(out, node.kind == 'd' ? 0xD : 0xA, count);
            for (quint64 ref : node.refs)
                appendBigEndian(out, ref, refSize);
            return;
        }
        const QVariant& v = node.value;
        const QMetaType type = v.metaType();
        switch (type.id()) {
        case QMetaType::Bool:
            out.append(v.toBool() ? '\x09' : '\x08');
            return;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            out.append('\x23');
            appendBigEndian(out, bits, 8);
            return;
        }
        case QMetaType::QDateTime: {
            // Seconds from 2001-01-01 00:00:00 UTC, as a real.
            static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
            const double d = static_cast<double>(reference.msecsTo(v.toDateTime())) / 1000.0;
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            out.append('\x33');
            appendBigEndian(out, bits, 8);
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            marker(out, 0x4, static_cast<quint64>(bytes.size()));
            out.append(bytes);
            return;
        }
        case QMetaType::QString: {
            const QString& s = *static_cast<const QString*>(v.constData());
            const bool ascii =
                std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
            marker(out, ascii ? 0x5 : 0x6, static_cast<quint64>(s.size()));
            if (ascii) {
                // Narrowed straight into the output, without a Latin-1 copy of its own.
                const qsizetype at = out.size();
                out.resize(at + s.size());
                char* to = out.data() + at;
                for (QChar c : s)
                    *to++ = static_cast<char>(c.unicode());
            } else {
                for (QChar c : s)
                    appendBigEndian(out, c.unicode(), 2);
            }
            return;
        }
        default:
            break;
        }
        if (type == QMetaType::fromType<PropertyListUid>()) {
            const quint64 uid = v.value<PropertyListUid>().value;
            const int size = bytesFor(uid);
            out.append(static_cast<char>(0x80 | (size - 1)));
            appendBigEndian(out, uid, size);
            return;
        }
        // Unsigned values above the signed range take sixteen bytes, the high half zero, so
        // they do not read back as negative.
        if ((type.id() == QMetaType::ULongLong || type.id() == QMetaType::ULong) &&
            v.toULongLong() > quint64(std::numeric_limits<qlonglong>::max())) {
            out.append(static_cast<char>(0x14));
            appendBigEndian(out, 0, 8);
            appendBigEndian(out, v.toULongLong(), 8);
            return;
        }
        // Integers: negative ones take eight bytes, as the format reads them signed.
        const qlonglong i = v.toLongLong();
        const int size = i < 0 ? 8 : bytesFor(static_cast<quint64>(i));
        out.append(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
        appendBigEndian(out, static_cast<quint64>(i), size);
    }

    std::vector<Node> m_nodes;
    QHash<QString, quint64> m_strings;
    QHash<SharedKey, quint64> m_shared;
    qint64 m_inlineBytes = 0; // streamed bytes, held in the buffer when there is no device
    QString m_problem;
};

} // namespace

QByteArray write(const QVariant& root, QString* problem) {
    Output out(nullptr);
    if (!Writer().run(root, out, problem))
        return {};
    return std::move(out.bytes());
}

bool write(const QVariant& root, QIODevice& device, QString* problem) {
    Output out(&device);
    return Writer().run(root, out, problem);
}

} // namespace Platform::BinaryPropertyListWriter
