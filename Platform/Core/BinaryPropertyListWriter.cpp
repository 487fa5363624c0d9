#include "Platform/Core/BinaryPropertyListWriter.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <bit>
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

void storeBigEndian(char* bytes, quint64 v, int size) {
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((v >> (8 * (size - 1 - i))) & 0xff);
}

// One append of the whole number: archives of many objects write millions of them.
void appendBigEndian(QByteArray& out, quint64 v, int size) {
    const qsizetype at = out.size();
    out.resize(at + size);
    storeBigEndian(out.data() + at, v, size);
}

// An object of the table. What it holds is referred to, never copied: the tree or table it
// was made from outlives the writing.
struct Node {
    const void* payload = nullptr; // QString, QByteArray, PropertyListStreamedData, QVariant
    quint64 bits = 0;    // integer, uid, real's bits, bool; a container's first member in `refs`
    qsizetype count = 0; // a container's members (a dictionary's entries)
    char kind = 0;       // 'a' array, 'd' dictionary, 's' string, 'B' data, 'x' streamed data,
                         // 'i' integer, 'r' real, 'b' bool, 'u' uid, 'v' any other scalar
};

// Where the bytes go: a buffer handed back whole, or a device it is emptied into a few hundred
// kilobytes at a time, streamed data going straight to the device.
class Output {
public:
    explicit Output(QIODevice* device) : m_device(device) {}

    QByteArray& bytes() { return m_bytes; }
    bool hasDevice() const { return m_device != nullptr; }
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

void marker(QByteArray& out, unsigned kind, quint64 count) {
    if (count < 15) {
        out.append(static_cast<char>((kind << 4) | count));
        return;
    }
    out.append(static_cast<char>((kind << 4) | 0x0f));
    const int size = bytesFor(count);
    out.append(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    appendBigEndian(out, count, size);
}

void writeInteger(QByteArray& out, qint64 i) {
    // Negative integers take eight bytes, as the format reads them signed.
    const int size = i < 0 ? 8 : bytesFor(static_cast<quint64>(i));
    out.append(static_cast<char>(0x10 | (size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : 3)));
    appendBigEndian(out, static_cast<quint64>(i), size);
}

void writeReal(QByteArray& out, quint64 bits) {
    out.append('\x23');
    appendBigEndian(out, bits, 8);
}

void writeUid(QByteArray& out, quint64 uid) {
    const int size = bytesFor(uid);
    out.append(static_cast<char>(0x80 | (size - 1)));
    appendBigEndian(out, uid, size);
}

void writeString(QByteArray& out, const QString& s) {
    const bool ascii =
        std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; });
    marker(out, ascii ? 0x5 : 0x6, static_cast<quint64>(s.size()));
    const qsizetype at = out.size();
    if (ascii) {
        // Narrowed straight into the output, without a Latin-1 copy of its own.
        out.resize(at + s.size());
        char* to = out.data() + at;
        for (QChar c : s)
            *to++ = static_cast<char>(c.unicode());
    } else {
        out.resize(at + 2 * s.size());
        char* to = out.data() + at;
        for (QChar c : s) {
            storeBigEndian(to, c.unicode(), 2);
            to += 2;
        }
    }
}

void writeData(QByteArray& out, const QByteArray& bytes) {
    marker(out, 0x4, static_cast<quint64>(bytes.size()));
    out.append(bytes);
}

// A scalar as a tree holds it.
void writeScalar(QByteArray& out, const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        out.append(v.toBool() ? '\x09' : '\x08');
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        writeReal(out, std::bit_cast<quint64>(v.toDouble()));
        return;
    case QMetaType::QDateTime: {
        // Seconds from 2001-01-01 00:00:00 UTC, as a real.
        static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        const double d = static_cast<double>(reference.msecsTo(v.toDateTime())) / 1000.0;
        out.append('\x33');
        appendBigEndian(out, std::bit_cast<quint64>(d), 8);
        return;
    }
    case QMetaType::QByteArray:
        writeData(out, *static_cast<const QByteArray*>(v.constData()));
        return;
    case QMetaType::QString:
        writeString(out, *static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Unsigned values above the signed range take sixteen bytes, the high half zero, so
        // they do not read back as negative.
        if (v.toULongLong() > quint64(std::numeric_limits<qlonglong>::max())) {
            out.append(static_cast<char>(0x14));
            appendBigEndian(out, 0, 8);
            appendBigEndian(out, v.toULongLong(), 8);
            return;
        }
        break;
    default:
        break;
    }
    writeInteger(out, v.toLongLong());
}

} // namespace

namespace {

// The lists of the last table this thread wrote, kept for its next one. Taken fresh, a table
// of tens of thousands of objects faults in new pages for them on every archive and copies
// them at each doubling (a theme save on the main thread: about 400 page faults). Lists
// grown past the bound go back to the allocator, so what a thread keeps stays small.
struct SpareLists {
    std::vector<Node> nodes;
    std::vector<quint64> refs;
    std::vector<quint64> offsets;
};

constexpr std::size_t kSpareListBytes = 2 * 1024 * 1024;

SpareLists& spareLists() {
    thread_local SpareLists spare;
    return spare;
}

template <typename T> void takeSpare(std::vector<T>& list, std::vector<T>& spare) {
    list.swap(spare);
    list.clear();
}

template <typename T> void keepSpare(std::vector<T>& list, std::vector<T>& spare) {
    if (list.capacity() * sizeof(T) > kSpareListBytes || list.capacity() <= spare.capacity())
        return;
    list.clear();
    list.swap(spare);
}

} // namespace

struct ObjectTable::Impl {
    Impl() {
        SpareLists& spare = spareLists();
        takeSpare(nodes, spare.nodes);
        takeSpare(refs, spare.refs);
        takeSpare(offsets, spare.offsets);
    }
    ~Impl() {
        SpareLists& spare = spareLists();
        keepSpare(nodes, spare.nodes);
        keepSpare(refs, spare.refs);
        keepSpare(offsets, spare.offsets);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<Node> nodes;
    std::vector<quint64> refs;
    std::vector<quint64> offsets; // run's: where each node starts
    QHash<QString, quint64> strings;
    qint64 inlineBytes = 0; // streamed bytes, held in the buffer when there is no device
    QString problem;

    quint64 add(const Node& node) {
        nodes.push_back(node);
        return nodes.size() - 1;
    }

    quint64 addContainer(char kind, qsizetype members, qsizetype count) {
        const Node node{nullptr, static_cast<quint64>(refs.size()), count, kind};
        refs.resize(refs.size() + static_cast<std::size_t>(members));
        return add(node);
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
    QHash<SharedKey, quint64> shared;

    template <typename Container> static SharedKey keyOf(const Container& items, char kind) {
        return SharedKey{items.isEmpty() ? nullptr : &*items.cbegin(), items.size(), kind};
    }

    std::optional<quint64> known(const SharedKey& key) const {
        if (!key.storage)
            return std::nullopt;
        const auto it = shared.constFind(key);
        if (it == shared.cend())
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
        const auto it = strings.constFind(s);
        if (it != strings.cend()) {
            index = *it;
        } else {
            index = add(Node{&s, 0, 0, 's'});
            strings.insert(s, index);
        }
        if (!s.isEmpty())
            shared.insert(key, index);
        return index;
    }

    template <typename List> quint64 flattenList(const List& list) {
        const SharedKey key = keyOf(list, 'a');
        if (const auto index = known(key))
            return *index;
        const quint64 index = addContainer('a', list.size(), list.size());
        const quint64 first = nodes[index].bits;
        qsizetype i = 0;
        for (const auto& item : list) {
            if constexpr (std::is_same_v<std::decay_t<decltype(item)>, QVariant>)
                refs[first + i++] = flatten(item);
            else
                refs[first + i++] = flattenString(item);
        }
        if (key.storage)
            shared.insert(key, index);
        return index;
    }

    template <typename Map> quint64 flattenMap(const Map& map, char kind) {
        const SharedKey key = keyOf(map, kind);
        if (const auto index = known(key))
            return *index;
        const qsizetype n = map.size();
        const quint64 index = addContainer('d', 2 * n, n);
        const quint64 first = nodes[index].bits;
        // Walked in place, each member reached once: no copy of the keys, no lookup per key.
        // A hash has no order of its own: its entries are written sorted by key, as a map's are.
        using Entry = typename Map::const_iterator;
        std::vector<Entry> entries;
        entries.reserve(static_cast<std::size_t>(n));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.push_back(it);
        if (kind == 'h')
            std::sort(entries.begin(), entries.end(),
                      [](const Entry& a, const Entry& b) { return a.key() < b.key(); });
        for (qsizetype i = 0; i < n; ++i) {
            refs[first + i] = flattenString(entries[i].key());
            refs[first + n + i] = flatten(entries[i].value());
        }
        if (key.storage)
            shared.insert(key, index);
        return index;
    }

    quint64 flatten(const QVariant& v) {
        // Asked once: QVariant::metaType is a call into Qt, and this runs for every value.
        const QMetaType type = v.metaType();
        if (type == QMetaType::fromType<PropertyListUid>())
            return add(
                Node{nullptr, static_cast<const PropertyListUid*>(v.constData())->value, 0, 'u'});
        if (type == QMetaType::fromType<PropertyListStreamedData>()) {
            const auto* data = static_cast<const PropertyListStreamedData*>(v.constData());
            inlineBytes += data->size;
            return add(Node{data, 0, 0, 'x'});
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
            return add(Node{&v, 0, 0, 'v'});
        case QMetaType::QVariantList:
            return flattenList(*static_cast<const QVariantList*>(v.constData()));
        case QMetaType::QStringList:
            return flattenList(*static_cast<const QStringList*>(v.constData()));
        case QMetaType::QVariantMap:
            return flattenMap(*static_cast<const QVariantMap*>(v.constData()), 'd');
        case QMetaType::QVariantHash:
            return flattenMap(*static_cast<const QVariantHash*>(v.constData()), 'h');
        default:
            if (problem.isEmpty())
                problem = QStringLiteral("A value of type %1 cannot be stored in a property list")
                              .arg(QString::fromLatin1(v.typeName()));
            return 0;
        }
    }

    void writeNode(QByteArray& out, const Node& node, int refSize) const {
        switch (node.kind) {
        case 'a':
        case 'd': {
            marker(out, node.kind == 'd' ? 0xD : 0xA, static_cast<quint64>(node.count));
            const qsizetype members = node.kind == 'd' ? 2 * node.count : node.count;
            const qsizetype at = out.size();
            out.resize(at + members * refSize);
            char* to = out.data() + at;
            for (qsizetype i = 0; i < members; ++i, to += refSize)
                storeBigEndian(to, refs[node.bits + static_cast<quint64>(i)], refSize);
            return;
        }
        case 's':
            writeString(out, *static_cast<const QString*>(node.payload));
            return;
        case 'B':
            writeData(out, *static_cast<const QByteArray*>(node.payload));
            return;
        case 'i':
            writeInteger(out, static_cast<qint64>(node.bits));
            return;
        case 'r':
            writeReal(out, node.bits);
            return;
        case 'b':
            out.append(node.bits ? '\x09' : '\x08');
            return;
        case 'u':
            writeUid(out, node.bits);
            return;
        default:
            writeScalar(out, *static_cast<const QVariant*>(node.payload));
            return;
        }
    }

    // At least the bytes run writes into a buffer: each node's marker with its longest
    // count, its contents (strings as if none were ASCII), the offset table and the trailer.
    qsizetype bytesBound(int refSize) const {
        qsizetype bound = 8 + 32 + inlineBytes;
        for (const Node& node : nodes) {
            bound += 10;
            switch (node.kind) {
            case 'a':
                bound += node.count * refSize;
                break;
            case 'd':
                bound += 2 * node.count * refSize;
                break;
            case 's':
                bound += 2 * static_cast<const QString*>(node.payload)->size();
                break;
            case 'B':
                bound += static_cast<const QByteArray*>(node.payload)->size();
                break;
            case 'v': {
                const auto& value = *static_cast<const QVariant*>(node.payload);
                if (value.metaType().id() == QMetaType::QByteArray)
                    bound += static_cast<const QByteArray*>(value.constData())->size();
                else if (value.metaType().id() == QMetaType::QString)
                    bound += 2 * static_cast<const QString*>(value.constData())->size();
                else
                    bound += 8;
                break;
            }
            default:
                bound += 8;
                break;
            }
        }
        return bound + static_cast<qsizetype>(nodes.size()) * bytesFor(static_cast<quint64>(bound));
    }

    bool run(Output& out, QString* refusal) {
        auto refuse = [&](const QString& why) {
            if (refusal)
                *refusal = why;
            return false;
        };
        if (!problem.isEmpty())
            return refuse(problem);
        const int refSize = bytesFor(nodes.size());
        out.bytes().append("bplist00");
        // Growing by doubling copies it all, into fresh pages each time: a buffer handed back
        // whole is sized once, for at most what the nodes can take. Streamed values go past
        // the buffer when there is a device, into it when not.
        if (out.hasDevice())
            out.bytes().reserve(static_cast<qsizetype>(nodes.size()) * (8 + 2 * refSize) + 64);
        else
            out.bytes().reserve(bytesBound(refSize));
        offsets.clear();
        offsets.reserve(nodes.size());
        for (const Node& node : nodes) {
            offsets.push_back(out.position());
            if (node.kind == 'x') {
                const auto& data = *static_cast<const PropertyListStreamedData*>(node.payload);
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
        appendBigEndian(bytes, nodes.size(), 8);
        appendBigEndian(bytes, 0, 8);
        appendBigEndian(bytes, table, 8);
        if (!out.flush())
            return refuse(out.problem());
        return true;
    }
};

ObjectTable::ObjectTable() : d(std::make_unique<Impl>()) {}
ObjectTable::~ObjectTable() = default;

quint64 ObjectTable::addArray(qsizetype count) {
    return d->addContainer('a', count, count);
}

quint64 ObjectTable::addDictionary(qsizetype count) {
    return d->addContainer('d', 2 * count, count);
}

void ObjectTable::setMember(quint64 container, qsizetype index, quint64 object) {
    d->refs[d->nodes[container].bits + static_cast<quint64>(index)] = object;
}

quint64 ObjectTable::addString(const QString& text) {
    return d->flattenString(text);
}

quint64 ObjectTable::addInteger(qint64 value) {
    return d->add(Node{nullptr, static_cast<quint64>(value), 0, 'i'});
}

quint64 ObjectTable::addReal(double value) {
    return d->add(Node{nullptr, std::bit_cast<quint64>(value), 0, 'r'});
}

quint64 ObjectTable::addBool(bool value) {
    return d->add(Node{nullptr, value ? 1u : 0u, 0, 'b'});
}

quint64 ObjectTable::addUid(quint64 value) {
    return d->add(Node{nullptr, value, 0, 'u'});
}

quint64 ObjectTable::addData(const QByteArray& bytes) {
    return d->add(Node{&bytes, 0, 0, 'B'});
}

quint64 ObjectTable::addStreamedData(const PropertyListStreamedData& data) {
    d->inlineBytes += data.size;
    return d->add(Node{&data, 0, 0, 'x'});
}

quint64 ObjectTable::addValue(const QVariant& value) {
    return d->flatten(value);
}

const QString& ObjectTable::problem() const {
    return d->problem;
}

QByteArray ObjectTable::write(QString* problem) {
    Output out(nullptr);
    if (!d->run(out, problem))
        return {};
    return std::move(out.bytes());
}

bool ObjectTable::write(QIODevice& device, QString* problem) {
    Output out(&device);
    return d->run(out, problem);
}

namespace {

// Weighed first: the readers refuse what stands for more values than their budget, so
// nothing is written that would not read back.
bool accepts(const QVariant& root, QString* problem) {
    Error refused;
    if (PropertyList::isPropertyListValue(root, &refused))
        return true;
    if (problem)
        *problem = refused.message;
    return false;
}

} // namespace

QByteArray write(const QVariant& root, QString* problem) {
    if (!accepts(root, problem))
        return {};
    ObjectTable table;
    table.addValue(root);
    return table.write(problem);
}

bool write(const QVariant& root, QIODevice& device, QString* problem) {
    if (!accepts(root, problem))
        return false;
    ObjectTable table;
    table.addValue(root);
    return table.write(device, problem);
}

} // namespace Platform::BinaryPropertyListWriter
