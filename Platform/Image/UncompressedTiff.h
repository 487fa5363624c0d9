#pragma once

#include <QImage>
#include <QIODevice>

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

} // namespace Platform::UncompressedTiff
