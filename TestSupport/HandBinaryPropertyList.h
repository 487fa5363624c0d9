#pragma once

#include <QByteArray>
#include <QList>
#include <QtEndian>

#include <utility>

namespace TestSupport {

// `out` (the header and the objects, which start at `offsets`) with the offset table and the
// trailer that close a binary property list; offsets take 4 bytes.
inline QByteArray endBinaryPropertyList(QByteArray out, const QList<quint32>& offsets,
                                        int referenceSize, quint64 top) {
    const auto table = static_cast<quint64>(out.size());
    for (quint32 offset : offsets) {
        char b[4];
        qToBigEndian(offset, b);
        out.append(b, 4);
    }
    char trailer[32] = {};
    trailer[6] = 4; // offset size
    trailer[7] = static_cast<char>(referenceSize);
    qToBigEndian(static_cast<quint64>(offsets.size()), trailer + 8);
    qToBigEndian(top, trailer + 16);
    qToBigEndian(table, trailer + 24);
    out.append(trailer, 32);
    return out;
}

// A binary property list written object by object, so that one object can be referred to
// from many places: the shapes that writers never make and hostile input does.
class HandBinaryPropertyList {
public:
    using Ref = quint16;

    Ref string(const QByteArray& ascii) {
        QByteArray body = marker(0x50, ascii.size());
        return add(body + ascii);
    }
    Ref integer(qint64 value) {
        QByteArray body(1, char(0x13));
        char bytes[8];
        qToBigEndian(value, bytes);
        return add(body + QByteArray(bytes, 8));
    }
    Ref uid(quint8 value) { return add(QByteArray(1, char(0x80)) + char(value)); }
    Ref array(const QList<Ref>& members) {
        QByteArray body = marker(0xA0, members.size());
        for (Ref r : members)
            body += ref(r);
        return add(body);
    }
    Ref dictionary(const QList<std::pair<Ref, Ref>>& entries) {
        QByteArray body = marker(0xD0, entries.size());
        for (const auto& entry : entries)
            body += ref(entry.first);
        for (const auto& entry : entries)
            body += ref(entry.second);
        return add(body);
    }

    QByteArray finish(Ref top) const {
        QByteArray out("bplist00");
        QList<quint32> offsets;
        for (const QByteArray& object : m_objects) {
            offsets.append(static_cast<quint32>(out.size()));
            out += object;
        }
        return endBinaryPropertyList(out, offsets, sizeof(Ref), top);
    }

private:
    static QByteArray marker(int kind, qsizetype count) {
        if (count < 15)
            return QByteArray(1, static_cast<char>(kind | static_cast<int>(count)));
        QByteArray m(1, static_cast<char>(kind | 0x0f));
        m += char(0x11);
        m += ref(static_cast<Ref>(count));
        return m;
    }
    static QByteArray ref(Ref r) {
        char b[2];
        qToBigEndian(r, b);
        return QByteArray(b, 2);
    }
    Ref add(const QByteArray& object) {
        m_objects.append(object);
        return static_cast<Ref>(m_objects.size() - 1);
    }

    QList<QByteArray> m_objects;
};

// Arrays that each hold the array below them twice, `levels` deep, over one string: a few
// hundred bytes that stand for 2^(levels + 1) - 1 values.
inline QByteArray sharedArraysPropertyList(int levels) {
    HandBinaryPropertyList plist;
    auto below = plist.string("x");
    for (int i = 0; i < levels; ++i)
        below = plist.array({below, below});
    return plist.finish(below);
}

// An XML property list nested 100,000 deep, with as many closing tags hidden in a
// processing instruction in front, where a scan of the text would count them.
inline QByteArray hiddenNestingXmlPropertyList() {
    const QByteArray closes = QByteArray("</array>").repeated(100000);
    return "<?xml version=\"1.0\"?><?hide " + closes + "?><plist version=\"1.0\">" +
           QByteArray("<array>").repeated(100000) + closes + "</plist>";
}

} // namespace TestSupport
