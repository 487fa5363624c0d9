#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The pictures of the video editor's panel and scrubber, drawn in code under their fixed
// names ("PlaybackHUD_Play_Enabled", "PlaybackHUD_Playhead", ...), in the given colour at
// the given device-pixel ratio. An unknown name gives a null image.
namespace PlaybackHUDArtwork {
QImage image(const QString& name, const QColor& tint, qreal devicePixelRatio = 1.0);
// The size in points of each picture.
QSize pointSize(const QString& name);
} // namespace PlaybackHUDArtwork
