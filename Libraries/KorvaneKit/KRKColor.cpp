/*
 * Compares colours by their RGB components, converting other specs first.
 */
#include "Libraries/KorvaneKit/KRKColor.h"

#include <cmath>

namespace KRKColor {

QColor convertToSRGBColorSpace(const QColor& color) {
    if (!color.isValid())
        return color;
    return color.toRgb();
}

bool isEqualToColor(const QColor& a, const QColor& b) {
    // Two invalid colours are equal; an invalid one never equals a valid one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const QColor x = convertToSRGBColorSpace(a), y = convertToSRGBColorSpace(b);
    // Bytes 100 and 101 differ by a full 1/255 and so stay distinct.
    constexpr float kStep = 1.0f / 255.0f / 2.0f;
    return std::abs(x.redF() - y.redF()) <= kStep && std::abs(x.greenF() - y.greenF()) <= kStep &&
           std::abs(x.blueF() - y.blueF()) <= kStep && std::abs(x.alphaF() - y.alphaF()) <= kStep;
}

} // namespace KRKColor
