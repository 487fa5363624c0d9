#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace TestSupport {

// The quantisation tables of a JPEG: equal for two files exactly when they were written at
// the same quality by the same encoder.
inline QByteArray jpegTables(const QByteArray& data) {
    QByteArray tables;
    qsizetype at = 2;
    while (at + 4 <= data.size() && uchar(data[at]) == 0xFF) {
        const uchar marker = uchar(data[at + 1]);
        const int length = (uchar(data[at + 2]) << 8) | uchar(data[at + 3]);
        if (marker == 0xDB)
            tables += data.mid(at + 4, length - 2);
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return tables;
}

// A small JPEG written by Qt at that quality, whose tables a file of that quality shares.
inline QByteArray qtJPEG(int quality) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace TestSupport
