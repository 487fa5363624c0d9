/*
 * Writes 32-bit pictures as uncompressed little-endian TIFF and reads that same layout back,
 * without libtiff. The whole layout is worked out before the first byte goes out, so the file can
 * be streamed in order, header, rows, directory and long values, to a device that cannot seek, and
 * its size is known without encoding. Reading checks the complete directory against the file's
 * length first and refuses tags the writer does not use; pixels are then taken straight from the
 * strips. A refusal gives an empty result, not an error message.
 */
#include "Platform/Image/UncompressedTiff.h"

#include <QByteArray>
#include <QColorSpace>

#include <limits>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Platform::UncompressedTiff {

namespace {

// These numbers go into the file as they are. A value takes 2, 4, 8 and 1 bytes respectively.
enum Type : quint16 { Short = 3, Long = 4, Rational = 5, Undefined = 7 };

// libtiff aims each strip at 4 MB, as Qt's writer asks it to.
constexpr qint64 kStripBytes = 4 * 1024 * 1024;
// Rows go out in pieces of about this size.
constexpr qint64 kPieceBytes = 256 * 1024;

struct Entry {
    // One directory entry. The count is in values, not bytes: a Rational has a count of 1 and
    // eight bytes of value.
    quint16 tag = 0;
    quint16 type = Short;
    quint32 count = 1;
    QByteArray value; // little-endian, as the file holds it
};

// Low byte first whatever the machine's own order, to match the II in the header.
void putShort(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// 0x01020304 goes out as 04 03 02 01.
void putLong(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

Entry shortOrLong(quint16 tag, quint32 v) {
    // 65535 still fits a Short; 65536 needs a Long.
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
    // Numerator, then a denominator of 1. At eight bytes a rational never fits inside its entry.
    putLong(e.value, whole);
    putLong(e.value, 1);
    return e;
}

// The plan of the file: 8 header bytes, the rows, the directory, then the values too long for
// their entries.
struct Layout {
    int samples = 0;
    qint64 rowBytes = 0;
    quint32 rowsPerStrip = 0;
    qint64 dataBytes = 0;
    quint32 directoryOffset = 0;
    std::vector<Entry> entries;          // in tag order, as the directory lists them
    // These point into `entries`, so nothing may be added there once they are collected. Moving a
    // Layout keeps them valid, but a copy would still point at the original's entries.
    std::vector<const Entry*> outOfLine; // in the order libtiff writes their values
    // Runs parallel to `outOfLine`: the same index gives the value and its place in the file.
    std::vector<quint32> outOfLineOffsets;
    qint64 size = 0;
};

// Expects a picture that `handles` accepts: a width of zero would divide by zero below, and larger
// data would not fit the 32-bit offsets.
Layout layoutFor(const QImage& image) {
    Layout l;
    const quint32 width = quint32(image.width());
    const quint32 height = quint32(image.height());
    l.samples = image.format() == QImage::Format_RGB32 ? 3 : 4;
    l.rowBytes = qint64(width) * l.samples;
    // A picture 1000 pixels wide with alpha has rows of 4000 bytes, so a strip takes 1048 of them.
    // The lower bound gives a row longer than 4 MB a strip of its own. The number may exceed the
    // height, in which case there is one strip.
    l.rowsPerStrip = quint32(std::clamp<qint64>(kStripBytes / l.rowBytes, 1, 0xffffffffLL));
    l.dataBytes = l.rowBytes * height;
    // Rounded up: 3000 rows at 1048 a strip make 3 strips, and the last holds the remaining 904.
    const quint32 strips = (height + l.rowsPerStrip - 1) / l.rowsPerStrip;
    std::vector<quint32> stripOffsets, stripCounts;
    for (quint32 s = 0; s < strips; ++s) {
        const quint32 rows = std::min(l.rowsPerStrip, height - s * l.rowsPerStrip);
        // Strips follow each other without gaps after the 8-byte header; at 4000 bytes a row the
        // second begins at 8 + 1048 * 4000 = 4192008.
        stripOffsets.push_back(quint32(8 + qint64(s) * l.rowsPerStrip * l.rowBytes));
        stripCounts.push_back(quint32(qint64(rows) * l.rowBytes));
    }

    // What Qt's writer sets: whole dots per centimetre when both resolutions are, else the
    // logical dots per inch.
    const int dpmX = image.dotsPerMeterX();
    const int dpmY = image.dotsPerMeterY();
    // Both axes share one unit, so a single uneven value switches both to inches. 11800 dots per
    // metre are written as 118 per centimetre, while 2835 falls back to 72 per inch.
    const bool centimetres = dpmX % 100 == 0 && dpmY % 100 == 0;
    const quint32 resX = quint32(centimetres ? dpmX / 100 : image.logicalDpiX());
    const quint32 resY = quint32(centimetres ? dpmY / 100 : image.logicalDpiY());

    // TIFF wants the entries in ascending tag order, so a new one has to go in at its place.
    l.entries.push_back(shortOrLong(256, width));
    l.entries.push_back(shortOrLong(257, height));
    l.entries.push_back(l.samples == 3 ? shorts(258, {8, 8, 8}) : shorts(258, {8, 8, 8, 8}));
    l.entries.push_back(shorts(259, {1})); // no compression
    l.entries.push_back(shorts(262, {2})); // RGB
    l.entries.push_back(longs(273, stripOffsets));
    l.entries.push_back(shorts(274, {1})); // top left
    l.entries.push_back(shorts(277, {quint16(l.samples)}));
    l.entries.push_back(shortOrLong(278, l.rowsPerStrip));
    l.entries.push_back(longs(279, stripCounts));
    l.entries.push_back(rational(282, resX));
    l.entries.push_back(rational(283, resY));
    l.entries.push_back(shorts(284, {1})); // contiguous samples
    // 3 stands for centimetres, 2 for inches.
    l.entries.push_back(shorts(296, {quint16(centimetres ? 3 : 2)}));
    if (l.samples == 4) // associated (premultiplied) or straight alpha
        l.entries.push_back(
            shorts(338, {quint16(image.format() == QImage::Format_ARGB32 ? 2 : 1)}));
    if (image.colorSpace().isValid()) {
        const QByteArray profile = image.colorSpace().iccProfile();
        if (!profile.isEmpty())
            l.entries.push_back(Entry{34675, Undefined, quint32(profile.size()), profile});
    }

    // Used after the last entry has been added, because growth of the vector would move the
    // entries and leave the pointers dangling.
    auto find = [&](quint16 tag) -> const Entry* {
        for (const Entry& e : l.entries)
            if (e.tag == tag)
                return &e;
        return nullptr;
    };
    // A value of up to four bytes sits in the entry itself. Three samples of 8 bits take six bytes
    // and go outside; the offset of a single strip takes four and stays in. An entry that can be
    // longer must have its tag in this list, since `tail` looks its offset up here.
    for (quint16 tag : {282, 283, 258, 279, 273, 34675})
        if (const Entry* e = find(tag); e && e->value.size() > 4)
            l.outOfLine.push_back(e);

    // Rounds up to an even offset, as TIFF asks for a directory: rows that end at 17 put it at 18,
    // rows that end at 20 leave it at 20.
    l.directoryOffset = quint32((8 + l.dataBytes + 1) & ~qint64(1));
    // Two bytes of entry count, twelve for each entry and four for the offset of a next directory.
    qint64 at = qint64(l.directoryOffset) + 2 + 12 * qint64(l.entries.size()) + 4;
    for (const Entry* e : l.outOfLine) {
        // Each outside value starts on an even offset too. The gap this leaves is filled by
        // `tail`, which must arrive at the same places.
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
    // Fills with zeros up to a file offset. It can only move forward, which suffices because the
    // planned offsets ascend.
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
        // A short value stands at the start of the four-byte field, with zeros after it.
        if (e.value.size() <= 4) {
            out.append(e.value);
            out.append(QByteArray(4 - e.value.size(), '\0'));
            continue;
        }
        // Looks the entry up by address, not by content, so `l` must be the very Layout whose
        // pointers were collected.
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

// A device may take fewer bytes than offered, so the rest is offered again. Zero counts as
// failure, as otherwise a device that takes nothing would keep the loop going for ever.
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

// The byte count comes from the same plan `write` follows, so no pixel is touched. Zero means the
// picture is not handled.
qint64 encodedSize(const QImage& image) {
    return handles(image) ? layoutFor(image).size : 0;
}

// An unsuitable picture is refused before anything is written. When the device fails later, it
// keeps the part it has already taken, and cleaning up is left to the caller.
bool write(const QImage& image, QIODevice& out) {
    if (!handles(image))
        return false;
    const Layout l = layoutFor(image);
    // The length is given because the zero byte belongs to the header and would end a plain C
    // string. The directory offset after it is known already, so there is no need to come back.
    QByteArray header("II*\0", 4);
    putLong(header, l.directoryOffset);
    if (!putAll(out, header.constData(), header.size()))
        return false;

    const int width = image.width();
    // With rows of 4000 bytes a piece holds 65 of them; a row longer than 256 KB goes out alone.
    const int rowsPerPiece = int(std::max<qint64>(1, kPieceBytes / l.rowBytes));
    std::vector<uchar> piece(std::size_t(l.rowBytes * rowsPerPiece));
    for (int y = 0; y < image.height();) {
        const int rows = std::min(rowsPerPiece, image.height() - y);
        uchar* to = piece.data();
        // The inner loop moves `y` on as well, so the outer one has no step of its own.
        for (int r = 0; r < rows; ++r, ++y) {
            const auto* from = reinterpret_cast<const quint32*>(image.constScanLine(y));
            if (l.samples == 3) {
                for (int x = 0; x < width; ++x, to += 3) {
                    // Taken as a number, a pixel is alpha, red, green, blue from the top byte
                    // down, so the shifts do not depend on the machine's byte order. Premultiplied
                    // colours are written as they stand, and tag 338 says so.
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

// ---- reading

namespace {

// What the directory of a file in the writer's layout says.
struct Directory {
    quint32 width = 0;
    quint32 height = 0;
    int samples = 0;
    quint16 extraSample = 0; // 338's value: 1 associated, 2 straight alpha; 0 without alpha
    // The TIFF default, which means one strip for the whole picture. `directoryOf` cuts it down to
    // the height.
    quint32 rowsPerStrip = 0xffffffffu;
    std::vector<quint32> stripOffsets, stripCounts;
    std::optional<double> resolutionX, resolutionY;
    quint16 resolutionUnit = 2; // inches, TIFF's default
    QByteArray profile;
};

// Reads little-endian numbers at file offsets. The number readers check nothing, so `has` must
// have covered their range first. It refers to the array without holding it, so the array has to
// outlive it.
class Bytes {
public:
    explicit Bytes(const QByteArray& data) : m_data(data) {}
    bool has(qint64 at, qint64 length) const {
        // Compares with the space left instead of adding, so large offsets cannot overflow the
        // sum.
        return at >= 0 && length >= 0 && at <= m_data.size() && length <= m_data.size() - at;
    }
    quint16 u16(qint64 at) const {
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + at;
        return quint16(p[0] | p[1] << 8);
    }
    quint32 u32(qint64 at) const {
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + at;
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }
    qint64 size() const { return m_data.size(); }
    const QByteArray& data() const { return m_data; }

private:
    const QByteArray& m_data;
};

// One entry's values as unsigned numbers (SHORT or LONG), or its bytes (UNDEFINED, BYTE);
// nothing when they do not lie inside the file.
struct Values {
    quint16 type = 0;
    // Filled for SHORT and LONG; the other types leave it empty and are read through `at` and
    // `count`.
    std::vector<quint32> numbers;
    qint64 at = 0; // where the values start
    quint32 count = 0;
};

// An entry is tag, type, count and a four-byte field, at offsets 0, 2, 4 and 8. The caller has
// made sure that these twelve bytes lie inside the file.
std::optional<Values> valuesOf(const Bytes& bytes, qint64 entry) {
    Values v;
    v.type = bytes.u16(entry + 2);
    v.count = bytes.u32(entry + 4);
    qint64 unit = 0;
    switch (v.type) {
    case 1:
    case 7:
        unit = 1;
        break;
    case Short:
        unit = 2;
        break;
    case Long:
        unit = 4;
        break;
    case Rational:
        unit = 8;
        break;
    default:
        return std::nullopt;
    }
    const qint64 length = unit * qint64(v.count);
    // Two shorts sit in the field itself; three take six bytes, so the field holds their offset
    // instead.
    v.at = length <= 4 ? entry + 8 : qint64(bytes.u32(entry + 8));
    // Has to come before the reserve below: it ties the count to the file's real length, so an
    // absurd count cannot claim memory.
    if (!bytes.has(v.at, length))
        return std::nullopt;
    if (v.type == Short || v.type == Long) {
        // No directory of a picture lists more strips than it has bytes.
        v.numbers.reserve(std::size_t(v.count));
        for (quint32 i = 0; i < v.count; ++i)
            v.numbers.push_back(v.type == Short ? bytes.u16(v.at + 2 * qint64(i))
                                                : bytes.u32(v.at + 4 * qint64(i)));
    }
    return v;
}

// Gives nothing for a list, and nothing for types without numbers, so a tag that needs one number
// refuses both.
std::optional<quint32> single(const Values& v) {
    if (v.numbers.size() != 1)
        return std::nullopt;
    return v.numbers.front();
}

std::optional<double> ratio(const Bytes& bytes, const Values& v) {
    if (v.type != Rational || v.count != 1)
        return std::nullopt;
    // A denominator of zero gives nothing, and the caller then refuses the file.
    const quint32 denominator = bytes.u32(v.at + 4);
    if (denominator == 0)
        return std::nullopt;
    return double(bytes.u32(v.at)) / denominator;
}

std::optional<Directory> directoryOf(const QByteArray& data) {
    const Bytes bytes(data);
    if (!data.startsWith(QByteArrayView("II*\0", 4)) || !bytes.has(0, 8))
        return std::nullopt;
    // The directory may stand anywhere in the file, not just behind the rows as the writer puts
    // it.
    const qint64 start = bytes.u32(4);
    if (!bytes.has(start, 2))
        return std::nullopt;
    const int entries = bytes.u16(start);
    // The four bytes after the entries, for the offset of a next directory, must exist, though
    // their value is not looked at.
    if (entries == 0 || !bytes.has(start + 2, 12 * qint64(entries) + 4))
        return std::nullopt;
    Directory d;
    std::vector<quint32> bitsPerSample;
    std::vector<quint16> seen;
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = start + 2 + 12 * qint64(i);
        const quint16 tag = bytes.u16(entry);
        // A repeated tag is refused, since the later entry would silently replace the earlier. The
        // list stays short because an unknown tag ends the loop.
        if (std::find(seen.begin(), seen.end(), tag) != seen.end())
            return std::nullopt;
        seen.push_back(tag);
        const auto values = valuesOf(bytes, entry);
        if (!values)
            return std::nullopt;
        const std::optional<quint32> one = single(*values);
        switch (tag) {
        case 256:
            if (!one)
                return std::nullopt;
            d.width = *one;
            break;
        case 257:
            if (!one)
                return std::nullopt;
            d.height = *one;
            break;
        case 258:
            bitsPerSample = values->numbers;
            break;
        case 259:
            // An empty optional is unequal to any number, so this also refuses an entry that does
            // not hold exactly one value.
            if (one != 1u)
                return std::nullopt;
            break; // no compression
        case 262:
            if (one != 2u)
                return std::nullopt;
            break; // RGB
        case 273:
            d.stripOffsets = values->numbers;
            break;
        case 274:
            if (one != 1u)
                return std::nullopt;
            break; // top left
        case 277:
            if (!one)
                return std::nullopt;
            d.samples = int(*one);
            break;
        case 278:
            if (!one)
                return std::nullopt;
            d.rowsPerStrip = *one;
            break;
        case 279:
            d.stripCounts = values->numbers;
            break;
        case 282:
            d.resolutionX = ratio(bytes, *values);
            if (!d.resolutionX)
                return std::nullopt;
            break;
        case 283:
            d.resolutionY = ratio(bytes, *values);
            if (!d.resolutionY)
                return std::nullopt;
            break;
        case 284:
            if (one != 1u)
                return std::nullopt;
            break; // contiguous samples
        case 296:
            if (!one || *one < 1 || *one > 3)
                return std::nullopt;
            d.resolutionUnit = quint16(*one);
            break;
        case 338:
            if (one != 1u && one != 2u)
                return std::nullopt;
            d.extraSample = quint16(*one);
            break;
        case 34675:
            if (values->type != Undefined && values->type != 1)
                return std::nullopt;
            d.profile = data.mid(values->at, values->count);
            break;
        default:
            return std::nullopt; // a tag the writer never sets: the general decoder's file
        }
    }
    // Missing tags are caught here through their defaults: no width, no samples, or an empty list
    // of bits. Four samples need tag 338 to say what kind of alpha they hold, and three must come
    // without it.
    if (d.width == 0 || d.height == 0 || (d.samples != 3 && d.samples != 4) ||
        (d.samples == 4) != (d.extraSample != 0) ||
        bitsPerSample.size() != std::size_t(d.samples) ||
        std::any_of(bitsPerSample.begin(), bitsPerSample.end(), [](quint32 b) { return b != 8; }))
        return std::nullopt;
    const qint64 rowBytes = qint64(d.width) * d.samples;
    // The default and other values above the height become the height; zero is refused before it
    // is used as a divisor.
    const qint64 rowsPerStrip = std::min<qint64>(d.rowsPerStrip, d.height);
    if (rowsPerStrip == 0)
        return std::nullopt;
    const qint64 strips = (qint64(d.height) + rowsPerStrip - 1) / rowsPerStrip;
    if (qint64(d.stripOffsets.size()) != strips || qint64(d.stripCounts.size()) != strips)
        return std::nullopt;
    for (qint64 s = 0; s < strips; ++s) {
        const qint64 rows = std::min<qint64>(rowsPerStrip, qint64(d.height) - s * rowsPerStrip);
        // The count must match the rows exactly, the last strip having just what remains, and the
        // strip must lie inside the file. `read` relies on this and copies rows without further
        // checks.
        if (d.stripCounts[std::size_t(s)] != rows * rowBytes ||
            !bytes.has(d.stripOffsets[std::size_t(s)], rows * rowBytes))
            return std::nullopt;
    }
    // Stores the cut-down value, by which `read` finds the strip of a row.
    d.rowsPerStrip = quint32(rowsPerStrip);
    return d;
}

} // namespace

QSize readableSize(const QByteArray& data) {
    const auto d = directoryOf(data);
    // Every strip lies inside `data`, so the size is bounded by the file's own.
    return d ? QSize(int(d->width), int(d->height)) : QSize();
}

QImage read(const QByteArray& data) {
    const auto d = directoryOf(data);
    if (!d || d->width > quint32(std::numeric_limits<int>::max()) ||
        d->height > quint32(std::numeric_limits<int>::max()))
        return {};
    // The reverse of what the writer stores: 338 with 1 is premultiplied, with 2 straight, and
    // three samples are opaque.
    const QImage::Format format = d->samples == 3       ? QImage::Format_RGB32
                                  : d->extraSample == 1 ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_ARGB32;
    QImage image(int(d->width), int(d->height), format);
    if (image.isNull())
        return {};
    const int width = image.width();
    const qint64 rowBytes = qint64(width) * d->samples;
    const auto* file = reinterpret_cast<const uchar*>(data.constData());
    for (int y = 0; y < image.height(); ++y) {
        // With 1048 rows a strip, row 1500 is row 452 of strip 1. The offset comes from the table,
        // so strips need not be adjacent or in order.
        const qint64 strip = y / d->rowsPerStrip;
        const uchar* from =
            file + d->stripOffsets[std::size_t(strip)] + (y - strip * d->rowsPerStrip) * rowBytes;
        auto* to = reinterpret_cast<quint32*>(image.scanLine(y));
        if (d->samples == 3) {
            // The top byte of an RGB32 pixel is set to 0xff, as Qt expects for opaque pixels.
            for (int x = 0; x < width; ++x, from += 3)
                to[x] = 0xff000000u | quint32(from[0]) << 16 | quint32(from[1]) << 8 | from[2];
        } else if (d->extraSample == 1) {
            // A colour above its alpha is no premultiplied pixel (painting would overflow on
            // it): a damaged file's pixel is held to its alpha.
            for (int x = 0; x < width; ++x, from += 4) {
                // A red of 200 with an alpha of 100 becomes 100.
                const uchar a = from[3];
                to[x] = quint32(a) << 24 | quint32(std::min(from[0], a)) << 16 |
                        quint32(std::min(from[1], a)) << 8 | std::min(from[2], a);
            }
        } else {
            for (int x = 0; x < width; ++x, from += 4)
                to[x] = quint32(from[3]) << 24 | quint32(from[0]) << 16 | quint32(from[1]) << 8 |
                        from[2];
        }
    }
    // As the general decoder sets them: the resolution in its unit, the profile as it stands.
    if (d->resolutionX && d->resolutionY && d->resolutionUnit != 1) {
        // 300 dots per inch become 11811 per metre, and 118 per centimetre become 11800.
        const double perMetre = d->resolutionUnit == 3 ? 100.0 : 100.0 / 2.54;
        image.setDotsPerMeterX(qRound(*d->resolutionX * perMetre));
        image.setDotsPerMeterY(qRound(*d->resolutionY * perMetre));
    }
    if (!d->profile.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(d->profile));
    return image;
}

} // namespace Platform::UncompressedTiff
