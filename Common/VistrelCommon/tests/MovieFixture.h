#pragma once

#include <QColor>
#include <QSize>
#include <QString>

// Writes a small MPEG-4 movie of `frames` frames of one colour at 10 frames a second; false
// when the encoder is missing.
bool writeTestMovie(const QString& path, const QSize& size, int frames, const QColor& color);
