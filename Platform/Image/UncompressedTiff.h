#pragma once

#include <QIODevice>
#include <QImage>

namespace Platform::UncompressedTiff {

// The uncompressed TIFF that Qt's writer (through libtiff) makes of an 8-bit RGB picture, byte
// for byte: the same tags, strips of about 4 MB, the resolution and the colour profile, the
// same layout. Its rows are converted one at a time from the picture's own memory, where Qt's
// writer first copies and converts chunks of up to 16 MB, so a screen-sized picture can go
// into an archive without a second picture-sized block in memory.

// Whether `image` is one of the formats written here: RGB32 (three samples), ARGB32 and
// ARGB32_Premultiplied (four, the alpha straight or associated).
bool handles(const QImage& image);

// The exact number of bytes write() puts out for `image` (one it handles).
qint64 encodedSize(const QImage& image);

// Writes the file into `out`; false when `image` is not handled or `out` refuses bytes.
bool write(const QImage& image, QIODevice& out);

// Reading back a file of that layout without the general decoder: one pass from the file's
// rows into the picture. Any other TIFF (another byte order, compression, sample layout, an
// extra tag) or a damaged one is not this reader's: readableSize() gives an invalid size and
// read() a null picture, and the caller hands the bytes to the general decoder, which decodes
// or refuses them.

// The picture's size in pixels, read from the directory alone; invalid when `data` is not laid
// out as write() lays it out, or its strips do not lie inside it.
QSize readableSize(const QByteArray& data);

// The picture: RGB32 for three samples, ARGB32 for straight alpha, ARGB32_Premultiplied for
// associated alpha, with the file's resolution and colour profile. Null when readableSize() is
// invalid.
QImage read(const QByteArray& data);

} // namespace Platform::UncompressedTiff
