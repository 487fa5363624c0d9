#include "QuorbitEditor/EditorCanvas/Trim.h"

#include <QByteArray>
#include <QSysInfo>

#include <cmath>
#include <cstring>

namespace {

// Formats of four 8-bit samples per pixel; the picture's padding bytes past them (the X of
// RGB32) take no part in the comparison.
int comparedBytes(QImage::Format format) {
    switch (format) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return 4;
    case QImage::Format_RGB32:
    case QImage::Format_RGBX8888:
        return 3;
    default:
        return 0;
    }
}

int sampleOffset(QImage::Format format) {
    // RGB32 keeps its unused byte last in memory on little-endian machines (0xffRRGGBB).
    return format == QImage::Format_RGB32 && QSysInfo::ByteOrder == QSysInfo::BigEndian ? 1 : 0;
}

bool samePixel(const uchar* a, const uchar* b, int bytes) {
    return std::memcmp(a, b, size_t(bytes)) == 0;
}

bool rowIsUniform(const QImage& image, int y, const uchar* reference, int bytes, int offset) {
    const uchar* row = image.constScanLine(y) + offset;
    const int w = image.width();
    for (int x = 0; x < w; ++x)
        if (!samePixel(row + 4 * x, reference, bytes))
            return false;
    return true;
}

} // namespace

int Trim::numberOfPixelRowsToTrim(const QImage& image, bool fromTop) {
    const int bytes = comparedBytes(image.format());
    if (bytes == 0 || image.isNull())
        return 0;
    const int offset = sampleOffset(image.format());
    const int h = image.height();
    uchar reference[4];
    std::memcpy(reference, image.constScanLine(fromTop ? 0 : h - 1) + offset, size_t(bytes));
    int count = 0;
    // Four compared bytes a pixel: a whole row at once against a row of the reference pixel.
    QByteArray referenceRow;
    if (bytes == 4) {
        referenceRow.resize(qsizetype(image.width()) * 4);
        for (int x = 0; x < image.width(); ++x)
            std::memcpy(referenceRow.data() + 4 * x, reference, 4);
    }
    for (int i = 0; i < h; ++i) {
        const int y = fromTop ? i : h - 1 - i;
        const bool uniform = bytes == 4
                                 ? std::memcmp(image.constScanLine(y), referenceRow.constData(),
                                               size_t(referenceRow.size())) == 0
                                 : rowIsUniform(image, y, reference, bytes, offset);
        if (!uniform)
            break;
        ++count;
    }
    return count;
}

int Trim::numberOfPixelColumnsToTrim(const QImage& image, bool fromLeft) {
    const int bytes = comparedBytes(image.format());
    if (bytes == 0 || image.isNull())
        return 0;
    const int offset = sampleOffset(image.format());
    const int w = image.width();
    const int h = image.height();
    // Whole pixels compared as words, the padding byte masked off.
    uchar maskBytes[4] = {0, 0, 0, 0};
    std::memset(maskBytes + offset, 0xff, size_t(bytes));
    quint32 mask, reference;
    std::memcpy(&mask, maskBytes, 4);
    std::memcpy(&reference, image.constScanLine(0) + 4 * (fromLeft ? 0 : w - 1), 4);
    reference &= mask;
    // Row by row, which the memory follows: the count is the shortest run of reference pixels
    // any row starts (or ends) with, so a row is read only up to its first differing pixel.
    int count = w;
    for (int y = 0; y < h && count > 0; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        int run = 0;
        if (fromLeft) {
            while (run < count && (row[run] & mask) == reference)
                ++run;
        } else {
            while (run < count && (row[w - 1 - run] & mask) == reference)
                ++run;
        }
        count = run;
    }
    return count;
}

QRectF Trim::trimCanvasRectInPixels(const QRectF& canvasInPixels, const QImage& image) {
    if (image.isNull() || comparedBytes(image.format()) == 0 ||
        image.width() != qRound(canvasInPixels.width()) ||
        image.height() != qRound(canvasInPixels.height()))
        return {};
    const int w = image.width();
    const int h = image.height();
    const int t = numberOfPixelRowsToTrim(image, true);
    if (t == h)
        return {};
    const int b = numberOfPixelRowsToTrim(image, false);
    const int l = numberOfPixelColumnsToTrim(image, true);
    if (l == w)
        return {};
    const int r = numberOfPixelColumnsToTrim(image, false);
    if ((t == 0 && b == 0 && l == 0 && r == 0) || t + b >= h || l + r >= w)
        return {};
    return QRectF(canvasInPixels.x() + l, canvasInPixels.y() + b, canvasInPixels.width() - (l + r),
                  canvasInPixels.height() - (t + b));
}
