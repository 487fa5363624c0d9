/*
 * Builds tooltip phrases by putting rounded numbers or a direction word into localised formats.
 * The colour phrases share one helper, which takes its text from rgbStringForColor and passes a
 * null string through. Numbers end in roundedDown, so a caller adds its own offset first and
 * thereby decides which way a half goes. No state is kept between calls.
 */
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"

#include <algorithm>
#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// A number read from a damaged file shows as 0 rather than overflowing.
int roundedDown(double value) {
    // Finite values are held to ±1e9, which fits an int, because casting a double outside the int
    // range is undefined. NaN has to be caught before the clamp, which would let it through.
    return std::isfinite(value) ? int(std::floor(std::clamp(value, -1e9, 1e9))) : 0;
}

QString phrase(const char* format, const std::optional<Platform::Color>& color) {
    const QString rgb = ToolTipHelper::rgbStringForColor(color);
    if (rgb.isNull())
        return {};
    return Platform::format(localized(format), rgb);
}

} // namespace

QString ToolTipHelper::rgbStringForColor(const std::optional<Platform::Color>& color) {
    if (!color)
        return {};
    // White and catalogue colours answer their RGB components too.
    const Platform::Color rgb = color->resolved();
    // With 0.5 the sum is 127.5 + 0.49999999 = 127.99999999, which floors to 127; adding a full
    // 0.5 would give 128.
    auto component = [](double c) { return roundedDown(c * 255 + 0.49999999); };
    // A white colour keeps its level in the red component.
    const bool white = rgb.model() == Platform::Color::Model::White;
    const double r = rgb.red(), g = white ? r : rgb.green(), b = white ? r : rgb.blue();
    return Platform::format(localized("%@%@ %@%@ %@%@"), localized("R:"), component(r),
                            localized("G:"), component(g), localized("B:"), component(b));
}

QString ToolTipHelper::colorStringForColor(const std::optional<Platform::Color>& color) {
    return phrase("Color: %@", color);
}

QString ToolTipHelper::outlineStringForColor(const std::optional<Platform::Color>& color) {
    return phrase("Outline Color: %@", color);
}

QString ToolTipHelper::fillStringForColor(const std::optional<Platform::Color>& color) {
    return phrase("Fill Color: %@", color);
}

QString ToolTipHelper::stringForOpacity(float opacity) {
    // In single precision, as the opacity is kept: 0.505 shows 51.
    const float percent = SinglePrecision::toFloat(double(opacity) * 100);
    return Platform::format(localized("Opacity: %d%%"),
                            roundedDown(SinglePrecision::rounded(double(percent) + 0.5)));
}

// Halves go up here, unlike in the RGB text: 2.5 gives 3 and 0.4 gives 0.
QString ToolTipHelper::stringForStrokeWidth(float width) {
    return Platform::format(localized("Line Width: %dpt"), roundedDown(double(width) + 0.5));
}

QString ToolTipHelper::stringForSize(float size) {
    return Platform::format(localized("Size: %dpt"), roundedDown(double(size) + 0.5));
}

QString ToolTipHelper::directionForShadow(const std::optional<Platform::Shadow>& shadow) {
    if (!shadow)
        return localized("None");
    // Narrowing comes before the tests against zero, so an offset too small for a float counts as
    // 0. NaN fails all the comparisons below and leaves "All". An offset of (3, -3) gives "SE".
    const float x = float(shadow->offset().x()), y = float(shadow->offset().y());
    // y is up: a positive height casts to the north.
    const char* word = "All";
    if (x == 0 && y > 0)
        word = "N";
    else if (x > 0 && y > 0)
        word = "NE";
    else if (x > 0 && y == 0)
        word = "E";
    else if (x > 0 && y < 0)
        word = "SE";
    else if (x == 0 && y < 0)
        word = "S";
    else if (x < 0 && y < 0)
        word = "SW";
    else if (x < 0 && y == 0)
        word = "W";
    else if (x < 0 && y > 0)
        word = "NW";
    return localized(word);
}

QString ToolTipHelper::directionStringForShadow(const std::optional<Platform::Shadow>& shadow) {
    return Platform::format(localized("Shadow: %@"), directionForShadow(shadow));
}
