#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QString>

#include <optional>

// The phrases of a quick style's tooltip: the localised texts of one style value each, so every
// kind of object words colours, opacity, widths, sizes and shadows alike. The colour phrases are a
// null string for no colour.
class ToolTipHelper {
public:
    ToolTipHelper() = delete;

    // "R:255 G:128 B:0": each component × 255, an exact half rounded down.
    static QString rgbStringForColor(const std::optional<Platform::Color>& color);
    // "Color: %@", "Outline Color: %@", "Fill Color: %@" with the RGB text.
    static QString colorStringForColor(const std::optional<Platform::Color>& color);
    static QString outlineStringForColor(const std::optional<Platform::Color>& color);
    static QString fillStringForColor(const std::optional<Platform::Color>& color);
    // "Opacity: %d%%" for an opacity of 0 to 1.
    static QString stringForOpacity(float opacity);
    // "Line Width: %dpt" and "Size: %dpt", the width rounded.
    static QString stringForStrokeWidth(float width);
    static QString stringForSize(float size);
    // The direction the offset casts to ("N", "NE", … "NW"; "All" for none or no number),
    // "None" without a shadow.
    static QString directionForShadow(const std::optional<Platform::Shadow>& shadow);
    // "Shadow: %@" with the direction word.
    static QString directionStringForShadow(const std::optional<Platform::Shadow>& shadow);
};
