#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <array>

// The pixel operations behind the effects that recolour, fade, mirror and tilt the picture.
// Every operation takes and answers QImage::Format_ARGB32_Premultiplied in device pixels with
// the top row first (the picture as it shows); images of other formats are converted first.
// A null image comes back for a null input or an argument out of range.
namespace EffectImageOps {

enum class ColourFilter { Monochrome = 0, Sepia = 1, Invert = 2, Sharpen = 3 };

// The filter of `kind` at `intensity` (0 to 1) over the whole image, alpha kept: monochrome
// mixes each pixel towards its luminance, sepia towards the usual sepia matrix, invert takes
// 1 − c, sharpen adds `intensity` times the difference from a Gaussian blur of sigma 2.5. A
// kind outside the four answers a null image.
QImage colourFiltered(const QImage& image, int kind, double intensity);

// The same on the `area` of `image` (premultiplied), in place: the colour matrices work every
// pixel where it lies, sharpening works opaque areas there and others through a copy.
void colourFilterInPlace(QImage& image, const QRect& area, int kind, double intensity);
// A premultiplied image over `area` of `image`'s own pixels (no copy): what is drawn on it
// lands in `image`. Valid while `image` lives unchanged in size.
QImage pixelsOf(QImage& image, const QRect& area);

// The 3 × 3 matrix (rows red, green, blue out of red, green, blue in) monochrome and sepia
// apply at `intensity`.
std::array<float, 9> colourMatrix(ColourFilter kind, double intensity);

// Fades `image` towards the sides whose bits (1 left, 2 right, 4 top, 8 bottom, as the picture
// shows) are set, over `band` pixels, taking `amount` (0 to 1) of the opacity at the outer
// edge: each band's gradient is taken out twice, so a pixel keeps (1 − a(1 − t))² of its
// opacity, and where bands overlap their shares multiply.
void fadeSides(QImage& image, quint32 sides, double band, double amount);

// The reflection of the bottom `rows` rows of `image`, upside down, fading from `strength`
// (0 to 1) at its top row, next to the image, to nothing `rows` rows down.
QImage reflection(const QImage& image, int rows, double strength);

// `image` drawn onto the quadrilateral `corners` (the image's top left, top right, bottom
// right and bottom left corners land there; device pixels, y down) by the homography of the
// four corners, bilinear, transparent outside. The answer covers the corners' whole-pixel
// bounds, whose top left is put in `origin`; null when they are not finite or too large.
QImage warpToCorners(const QImage& image, const std::array<QPointF, 4>& corners, QPoint* origin);
// The same into `target` (premultiplied), whose every pixel it sets: transparent outside the
// quadrilateral, whose corners are in `target`'s pixels.
void warpInto(const QImage& image, const std::array<QPointF, 4>& corners, QImage& target);

} // namespace EffectImageOps
