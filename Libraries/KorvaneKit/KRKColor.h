#pragma once

#include <QColor>

// The kit's colour additions.
namespace KRKColor {

// Same colour: the sRGB components within half of 1/255 of each other (colours given in
// different specs compare by what they show).
bool isEqualToColor(const QColor& a, const QColor& b);
// The colour in the sRGB colour space (an RGB colour; HSV, HSL and CMYK ones converted).
QColor convertToSRGBColorSpace(const QColor& color);

} // namespace KRKColor
