#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Platform::QuickPng {

// A PNG made for speed rather than size (a project's preview, written on every save and read
// seldom): one cheap filter on every row, where Qt's writer tries all five on each, and
// zlib's fastest level. Rows go from the picture's memory as they are. `image` is RGB32
// (written as RGB) or RGBA8888 (straight alpha); the resolution, the colour profile and the
// text keys are written as Qt's writer writes them. Empty with `problem` set on failure.
QByteArray write(const QImage& image, QString* problem);

} // namespace Platform::QuickPng
