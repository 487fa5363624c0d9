#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace Platform::QuickPng {

// A PNG made for speed rather than size (a project's preview, written on every save and read
// seldom): one cheap filter on every row, where Qt's writer tries all five on each, and
// zlib's fastest level. Rows go from the picture's memory as they are. `image` is RGB32
// (written as RGB) or RGBA8888 (straight alpha); the resolution, the colour profile and the
// text keys are written as Qt's writer writes them. Empty with `problem` set on failure.
QByteArray write(const QImage& image, QString* problem);

// Reads, fast, the plain PNGs these writers and Qt's make: 8-bit RGB or RGBA, not interlaced,
// no transparent colour key. The pixels are what Qt's reader gives (RGB as RGB32, RGBA as
// straight ARGB32), made straight into `format` when it is RGB32, ARGB32 or
// ARGB32_Premultiplied (as convertToFormat would), else in Qt's own format. Only the pixels:
// no colour space, resolution or text. None for any other PNG, or a damaged one (a chunk's
// CRC, the data's checksum, a short or long picture), which the general reader then takes.
std::optional<QImage> read(const QByteArray& png, QImage::Format format);

} // namespace Platform::QuickPng
