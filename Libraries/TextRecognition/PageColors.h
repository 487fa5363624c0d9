#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

// Text and background colour of a piece of an image. The box is split into two classes of
// brightness (Otsu); the class with fewer pixels is the text, unless the two are about the
// same size, when the inverted flag decides (inverted: the text is the lighter class).
namespace PageColors {

struct TextColors {
    QRgb text = 0;
    QRgb background = 0;
    bool textIsLighter = false;
};

// `box` in image pixels, right and bottom outside it; clipped to the image. A box with no
// pixels in the image gives black for both.
TextColors textAndBackground(const QImage& image, const QRect& box, bool inverted);

} // namespace PageColors
