#pragma once

#include "Platform/Graphics/Shadow.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

namespace Platform {

// The image filters the drawers and effects use in place of the platform's. Every filter
// takes and returns QImage::Format_ARGB32_Premultiplied in device pixels (other formats are
// converted first) and gives the same output for the same input on every run.
namespace ImageFilters {

// Gaussian blur with standard deviation `sigma` in pixels. Pixels outside the image count
// as transparent, so the result keeps the input's size and edges fade out; blur an
// `affineClamp`ed image to keep edges opaque.
QImage gaussianBlur(const QImage& image, double sigma);

// Extends the image by `margin` pixels on every side, repeating its edge pixels outwards.
QImage affineClamp(const QImage& image, int margin);

// Replaces each `scale` × `scale` cell with its average colour; cells are laid out from
// `center` (in image pixels) outwards. A scale below 1 leaves the image as it is.
QImage pixellate(const QImage& image, double scale, const QPointF& center);

// Draws `source` over `destination` at `origin` only where the destination is already
// painted, keeping the destination's alpha (source-atop).
void compositeSourceAtop(QImage& destination, const QImage& source, const QPoint& origin);

// The shadow an image casts: its alpha mask filled with the shadow colour and blurred by the
// shadow's blur radius (sigma = blurRadius / 2), on a canvas grown to hold the blur.
// `origin` receives where the returned image's top-left lies relative to the object's
// top-left in device pixels, y-down, with the shadow's offset (y-up, in points) applied at
// `scale` device pixels per point.
QImage shadowPass(const QImage& object, const Shadow& shadow, double scale, QPoint* origin);

} // namespace ImageFilters

} // namespace Platform
