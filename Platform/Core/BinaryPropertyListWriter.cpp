#include "Platform/Core/BinaryPropertyListWriter.h"

#include "Platform/Core/PropertyList.h"

#include <QHash>

#include <cstring>
#include <limits>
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
    char bytes[8] = {};
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((v >> (8 * (size - 1 - i))) & 0xff);
    out.append(QByteArrayView(bytes, size));
}

struct Node {
    QVariant value;            // scalars
    std::vector<quint64> refs; // containers: members, or keys then values
    char kind = 0;             // 'a' array, 'd' dictionary, 's' scalar
};

class Writer {
public:
    QByteArray run(const QVariant& root, QString* problem) {
        // Flattening writes a shared list once per place, so the value is weighed first.
        Error refused;
        if (!PropertyList::isPropertyListValue(root, &refused)) {
            if (problem)
                *problem = refused.message;
            return {};
        }
        flatten(root);
        if (!m_problem.isEmpty()) {
            if (problem)
                *problem = m_problem;
            return {};
        }
        const int refSize = bytesFor(m_nodes.size());
        QByteArray out("bplist00");
        // Most nodes take a few bytes and their references; growing by doubling copies it all.
        out.reserve(static_cast<qsizetype>(m_nodes.size()) * (8 + 2 * refSize) + 64);
        std::vector<quint64> offsets;
        offsets.reserve(m_nodes.size());
        for (const Node& node : m_nodes) {
            offsets.push_back(static_cast<quint64>(out.size()));
            writeNode(out, node, refSize);
        }
        const auto table = static_cast<quint64>(out.size());
        const int offsetSize = bytesFor(table);
        for (quint64 offset : offsets)
            appendBigEndian(out, offset, offsetSize);
        out.append(QByteArray(6, '\0'));
        out.append(static_cast<char>(offsetSize));
        out.append(static_cast<char>(refSize));
        appendBigEndian(out, m_nodes.size(), 8);
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    quint64 add(Node node) {
        m_nodes.push_back(std::move(node));
        return m_nodes.size() - 1;
    }

    quint64 flatten(const QVariant& v) {
        switch (v.metaType().id()) {
        case QMetaType::QString: {
            const QString s = v.toString();
            const auto it = m_strings.constFind(s);
            if (it != m_strings.cend())
                return *it;
            const quint64 index = add(Node{v, {}, 's'});
            m_strings.insert(s, index);
            return index;
        }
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
            return add(Node{v, {}, 's'});
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const quint64 index = add(Node{{}, {}, 'a'});
            const QVariantList list = v.toList();
            std::vector<quint64> refs;
            refs.reserve(static_cast<std::size_t>(list.size()));
            for (const QVariant& item : list)
                refs.push_back(flatten(item));
            m_nodes[index].refs = std::move(refs);
            return index;
        }
        case QMetaType::QVariantMap: {
            const quint64 index = add(Node{{}, {}, 'd'});
            const QVariantMap map = v.toMap();
            std::vector<quint64> refs(static_cast<std::size_t>(map.size()) * 2);
            std::size_t i = 0;
            for (auto it = map.cbegin(); it != map.cend(); ++it, ++i) {
                refs[i] = flatten(it.key());
                refs[i + static_cast<std::size_t>(map.size())] = flatten(it.value());
            }
            m_nodes[index].refs = std::move(refs);
            return index;
        }
        default:
            if (v.metaType() == QMetaType::fromType<PropertyListUid>())
                return add(Node{v, {}, 's'});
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
        switch (v.metaType().id()) {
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
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            marker(out, 0x4, static_cast<quint64>(bytes.size()));
            out.append(bytes);
            return;
        }
        case QMetaType::QString: {
            const QString s = v.toString();
            bool ascii = true;
            for (QChar c : s)
                ascii = ascii && c.unicode() < 0x80;
            marker(out, ascii ? 0x5 : 0x6, static_cast<quint64>(s.size()));
            if (ascii) {
                out.append(s.toLatin1());
            } else {
                for (QChar c : s)
                    appendBigEndian(out, c.unicode(), 2);
            }
            return;
        }
        default:
            break;
        }
        if (v.metaType() == QMetaType::fromType<PropertyListUid>()) {
            const quint64 uid = v.value<PropertyListUid>().value;
            const int size = bytesFor(uid);
            out.append(static_cast<char>(0x80 | (size - 1)));
            appendBigEndian(out, uid, size);
            return;
        }
        // Unsigned values above the signed range take sixteen bytes, the high half zero, so
        // they do not read back as negative.
        if ((v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) &&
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
    QString m_problem;
};

} // namespace

QByteArray write(const QVariant& root, QString* problem) {
    return Writer().run(root, problem);
}

} // namespace Platform::BinaryPropertyListWriter
