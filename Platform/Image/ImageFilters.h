#pragma once

#include "Platform/Graphics/Shadow.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <utility>
#include <vector>

namespace Platform {

// The image filters the drawers and effects use in place of the platform's. Every filter
// takes and returns QImage::Format_ARGB32_Premultiplied in device pixels (other formats are
// converted first) and gives the same output for the same input on every run.
namespace ImageFilters {

// Every filter answers a null image for a null input or a bad argument (a value that is not
// a number, or one that would need a canvas beyond Platform::Limits), allocating nothing.

// Gaussian blur with standard deviation `sigma` in pixels. Pixels outside the image count
// as transparent, so the result keeps the input's size and edges fade out; blur an
// `affineClamp`ed image (or use `gaussianBlurClamped`) to keep edges opaque. From sigma 6 on
// the blur is computed on a reduced image and enlarged back (cells of a power of two up to
// sigma / 3); it stays within 3 levels (of 255) of the worked-out Gaussian and within 4 of
// the full-size 8-bit one. Sigma 0 answers the image unchanged; a negative sigma or one
// above Limits::kMaxImageSide is refused.
QImage gaussianBlur(const QImage& image, double sigma);

// The same blur with the image's edge pixels repeated outwards instead of transparency, so
// the result keeps the input's size and its edges stay opaque: what blurring an
// `affineClamp`ed image and cropping it back gives, without the grown copies. This is the
// blur the redaction region draws with.
QImage gaussianBlurClamped(const QImage& image, double sigma);

// How far a blur of `sigma` reaches beyond the pixels it starts from (the kernel's half
// width): the margin to grow a canvas or clamp an image by so that nothing of the blur is
// cut off. 0 for sigma 0 and for a sigma `gaussianBlur` refuses.
int blurMargin(double sigma);

// Extends the image by `margin` pixels on every side, repeating its edge pixels outwards.
// A negative margin is refused.
QImage affineClamp(const QImage& image, int margin);

// Replaces each `scale` × `scale` cell with its average colour; cells are laid out from
// `center` (in image pixels) outwards: cell edges lie at center + k × scale, and a pixel
// belongs to the cell its centre falls in. The average is taken over premultiplied values,
// rounded to nearest. A scale below 1 leaves the image as it is.
QImage pixellate(const QImage& image, double scale, const QPointF& center);

// Draws `source` over `destination` at `origin` only where the destination is already
// painted, keeping the destination's alpha (source-atop): colour = source × destination
// alpha + destination × (1 − source alpha). A destination of another format is converted.
void compositeSourceAtop(QImage& destination, const QImage& source, const QPoint& origin);

// A premultiplied ARGB image of `size`, all transparent; a picture-sized one is cleared in
// bands on OpenCV's threads. Null when it cannot be had.
QImage transparentImage(const QSize& size);

// Draws `shadow` at `shadowOrigin` and then the part `source` of `layer` at `layerOrigin`
// over `destination` (all premultiplied ARGB; destination pixels outside either are left
// alone), both source-over: the pixels QPainter gives drawing the two in turn at full
// opacity without a clip, in one walk over the destination, on OpenCV's threads when large.
void compositeOverShadow(QImage& destination, const QImage& shadow, const QPoint& shadowOrigin,
                         const QImage& layer, const QRect& source, const QPoint& layerOrigin);

// One premultiplied ARGB picture for compositeOverInOrder, its top-left at `at`. `rowSpans`,
// when not empty, holds for each of the image's rows the first and the last column that may
// hold a pixel other than zero (first above last for a clear row): the rest of the row is
// left out, as a zero pixel leaves the destination as it was.
struct OverPiece {
    const QImage* image = nullptr;
    QPoint at;
    const std::vector<std::pair<int, int>>* rowSpans = nullptr;
};

// Draws `pieces` over `destination` (premultiplied ARGB) one after another, source-over at
// full opacity, changing only pixels within `clip`: the pixels QPainter gives drawing each in
// turn. Large work is shared out on OpenCV's threads by bands of rows, each band putting every
// piece down in order, so each pixel meets the pieces in the same order. Pieces of another
// format are left out.
void compositeOverInOrder(QImage& destination, const std::vector<OverPiece>& pieces,
                          const QRect& clip);

// The shadow an image casts: its alpha mask filled with the shadow colour and blurred by the
// shadow's blur radius, on a canvas grown by `blurMargin` on every side to hold the blur.
// Offset and blur radius are in points and both apply at `scale` device pixels per point,
// so a shadow keeps its look at every zoom: sigma = blurRadius × scale / 2 device pixels; a
// negative blur radius counts as 0. `origin` receives where the returned
// image's top-left lies relative to the object's top-left in device pixels, y-down: the
// offset (y-up, so a negative y falls below) rounded to whole pixels, less the margin. Draw
// the result there, under the object. A scale that is not above 0 is refused.
QImage shadowPass(const QImage& object, const Shadow& shadow, double scale, QPoint* origin);

// The same for the part `area` of `image`, as if that part were copied out first (what lies
// outside the image counts as transparent), without the copy: a drawing layer casts the
// shadow of the pixels its drawing touched. `origin` is relative to the area's top-left. An
// empty area is refused.
QImage shadowPass(const QImage& image, const QRect& area, const Shadow& shadow, double scale,
                  QPoint* origin);

// Casts the shadow of the part `source` of `layer` and draws it, then that part over it, on
// `destination` with the part's top-left at `layerOrigin`: the pixels shadowPass of the part
// and compositeOverShadow give, without working out the shadow where the part's opaque pixels
// hide it (most of a picture, or of a shape's filled body). False, drawing nothing, when the
// shadow cannot be cast (shadowPass would answer a null image) or the part lies outside the
// layer.
bool compositeOverOwnShadow(QImage& destination, const QImage& layer, const QRect& source,
                            const QPoint& layerOrigin, const Shadow& shadow, double scale);

// How far in device pixels the shadow at one pixel depends on the layer: the offset, the
// blur's reach and, for a wide shadow, the cells around it. A layer holding everything within
// this distance of an area casts there exactly the shadow of the whole layer.
int shadowPassReach(const Shadow& shadow, double scale);

} // namespace ImageFilters

} // namespace Platform
