#include "Platform/Image/UncompressedTiff.h"

#include <QByteArray>
#include <QColorSpace>

#include <algorithm>
#include <vector>

namespace Platform::UncompressedTiff {

namespace {

enum Type : quint16 { Short = 3, Long = 4, Rational = 5, Undefined = 7 };

// libtiff aims each strip at 4 MB, as Qt's writer asks it to.
constexpr qint64 kStripBytes = 4 * 1024 * 1024;
// Rows go out in pieces of about this size.
constexpr qint64 kPieceBytes = 256 * 1024;

struct Entry {
    quint16 tag = 0;
    quint16 type = Short;
    quint32 count = 1;
    QByteArray value; // little-endian, as the file holds it
};

void putShort(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void putLong(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

Entry shortOrLong(quint16 tag, quint32 v) {
    Entry e{tag, v <= 0xffff ? Short : Long, 1, {}};
    if (e.type == Short)
        putShort(e.value, quint16(v));
    else
        putLong(e.value, v);
    return e;
}

Entry shorts(quint16 tag, std::initializer_list<quint16> values) {
    Entry e{tag, Short, quint32(values.size()), {}};
    for (quint16 v : values)
        putShort(e.value, v);
    return e;
}

Entry longs(quint16 tag, const std::vector<quint32>& values) {
    Entry e{tag, Long, quint32(values.size()), {}};
    for (quint32 v : values)
        putLong(e.value, v);
    return e;
}

// Resolutions are whole numbers here (Qt hands libtiff whole dots per centimetre or inch).
Entry rational(quint16 tag, quint32 whole) {
    Entry e{tag, Rational, 1, {}};
    putLong(e.value, whole);
    putLong(e.value, 1);
    return e;
}

struct Layout {
    int samples = 0;
    qint64 rowBytes = 0;
    quint32 rowsPerStrip = 0;
    qint64 dataBytes = 0;
    quint32 directoryOffset = 0;
    std::vector<Entry> entries;                   // in tag order, as the directory lists them
    std::vector<const Entry*> outOfLine;          // in the order libtiff writes their values
    std::vector<quint32> outOfLineOffsets;
    qint64 size = 0;
};

Layout layoutFor(const QImage& image) {
    Layout l;
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    l.samples = image.format() == QImage::Format_RGB32 ? 3 : 4;
    l.rowBytes = qint64(width) * l.samples;
    l.rowsPerStrip = quint32(std::clamp<qint64>(kStripBytes / l.rowBytes, 1, 0xffffffffLL));
    l.dataBytes = l.rowBytes * height;
    const quint32 strips = (height + l.rowsPerStrip - 1) / l.rowsPerStrip;
    std::vector<quint32> stripOffsets, stripCounts;
    for (quint32 s = 0; s < strips; ++s) {
        const quint32 rows = std::min(l.rowsPerStrip, height - s * l.rowsPerStrip);
        stripOffsets.push_back(quint32(8 + qint64(s) * l.rowsPerStrip * l.rowBytes));
        stripCounts.push_back(quint32(qint64(rows) * l.rowBytes));
    }

    // What Qt's writer sets: whole dots per centimetre when both resolutions are, else the
    // logical dots per inch.
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    const bool centimetres = dpmX % 100 == 0 && dpmY % 100 == 0;
    const quint32 resX = quint32(centimetres ? dpmX / 100 : image.logicalDpiX());
    const quint32 resY = quint32(centimetres ? dpmY / 100 : image.logicalDpiY());

    l.entries.push_back(shortOrLong(256, width));
    l.entries.push_back(shortOrLong(257, height));
    l.entries.push_back(l.samples == 3 ? shorts(258, {8, 8, 8}) : shorts(258, {8, 8, 8, 8}));
    l.entries.push_back(shorts(259, {1}));             // no compression
    l.entries.push_back(shorts(262, {2}));             // RGB
    l.entries.push_back(longs(273, stripOffsets));
    l.entries.push_back(shorts(274, {1}));             // top left
    l.entries.push_back(shorts(277, {quint16(l.samples)}));
    l.entries.push_back(shortOrLong(278, l.rowsPerStrip));
    l.entries.push_back(longs(279, stripCounts));
    l.entries.push_back(rational(282, resX));
    l.entries.push_back(rational(283, resY));
    l.entries.push_back(shorts(284, {1}));             // contiguous samples
    l.entries.push_back(shorts(296, {quint16(centimetres ? 3 : 2)}));
    if (l.samples == 4) // associated (premultiplied) or straight alpha
        l.entries.push_back(
            shorts(338, {quint16(image.format() == QImage::Format_ARGB32 ? 2 : 1)}));
    if (image.colorSpace().isValid()) {
        const QByteArray profile = image.colorSpace().iccProfile();
        if (!profile.isEmpty())
            l.entries.push_back(Entry{34675, Undefined, quint32(profile.size()), profile});
    }

    auto find = [&](quint16 tag) -> const Entry* {
        for (const Entry& e : l.entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    };
    for (quint16 tag : {282, 283, 258, 279, 273, 34675})
        if (const Entry* e = find(tag); e && e->value.size() > 4)
            l.outOfLine.push_back(e);

    l.directoryOffset = quint32((8 + l.dataBytes + 1) & ~qint64(1));
    qint64 at = qint64(l.directoryOffset) + 2 + 12 * qint64(l.entries.size()) + 4;
    for (const Entry* e : l.outOfLine) {
        at = (at + 1) & ~qint64(1);
        l.outOfLineOffsets.push_back(quint32(at));
        at += e->value.size();
    }
    l.size = at;
    return l;
}

// The directory and the values it points at: everything after the rows.
QByteArray tail(const Layout& l) {
    QByteArray out;
    const qint64 start = 8 + l.dataBytes; // where `out` begins in the file
    auto padTo = [&](qint64 offset) {
        while (start + out.size() < offset)
            out.append('\0');
    };
    padTo(l.directoryOffset);
    putShort(out, quint16(l.entries.size()));
    for (const Entry& e : l.entries) {
        putShort(out, e.tag);
        putShort(out, e.type);
        putLong(out, e.count);
        if (e.value.size() <= 4) {
            out.append(e.value);
            out.append(QByteArray(4 - e.value.size(), '\0'));
            continue;
        }
        const auto it = std::find(l.outOfLine.begin(), l.outOfLine.end(), &e);
        putLong(out, l.outOfLineOffsets[std::size_t(it - l.outOfLine.begin())]);
    }
    putLong(out, 0); // no further directory
    for (std::size_t i = 0; i < l.outOfLine.size(); ++i) {
        padTo(l.outOfLineOffsets[i]);
        out.append(l.outOfLine[i]->value);
    }
    return out;
}

bool putAll(QIODevice& out, const char* bytes, qint64 size) {
    while (size > 0) {
        const qint64 written = out.write(bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= written;
    }
    return true;
}

} // namespace

bool handles(const QImage& image) {
    if (image.isNull())
        return false;
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // Classic TIFF's offsets are 32 bits; a larger picture goes to Qt's writer, which
        // refuses it as well.
        return qint64(image.width()) * image.height() * 4 < (qint64(1) << 32) - (qint64(1) << 24);
    default:
        return false;
    }
}

qint64 encodedSize(const QImage& image) {
    return handles(image) ? layoutFor(image).size : 0;
}

bool write(const QImage& image, QIODevice& out) {
    if (!handles(image))
        return false;
    const Layout l = layoutFor(image);
    QByteArray header("II*\0", 4);
    putLong(header, l.directoryOffset);
    if (!putAll(out, header.constData(), header.size()))
        return false;

    const int width = image.width();
    const int rowsPerPiece = int(std::max<qint64>(1, kPieceBytes / l.rowBytes));
    std::vector<uchar> piece(std::size_t(l.rowBytes * rowsPerPiece));
    for (int y = 0; y < image.height();) {
        const int rows = std::min(rowsPerPiece, image.height() - y);
        uchar* to = piece.data();
        for (int r = 0; r < rows; ++r, ++y) {
            const auto* from = reinterpret_cast<const quint32*>(image.constScanLine(y));
            if (l.samples == 3) {
                for (int x = 0; x < width; ++x, to += 3) {
                    const quint32 p = from[x];
                    to[0] = uchar(p >> 16);
                    to[1] = uchar(p >> 8);
                    to[2] = uchar(p);
                }
            } else {
                for (int x = 0; x < width; ++x, to += 4) {
                    const quint32 p = from[x];
                    to[0] = uchar(p >> 16);
                    to[1] = uchar(p >> 8);
                    to[2] = uchar(p);
                    to[3] = uchar(p >> 24);
                }
            }
        }
        if (!putAll(out, reinterpret_cast<const char*>(piece.data()), qint64(rows) * l.rowBytes))
            return false;
    }
    const QByteArray rest = tail(l);
    return putAll(out, rest.constData(), rest.size());
}

} // namespace Platform::UncompressedTiff
