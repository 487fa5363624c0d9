#pragma once

#include "Platform/Graphics/Color.h"

#include <QString>

#include <optional>

// Colours as text, the form style files share with the other edition of the product: alpha, red,
// green and blue as two hexadecimal digits each.
namespace KRKColorText {

// "#AARRGGBB", upper case, from the colour's calibrated RGB components.
QString argbHexString(const Platform::Color& color);
// Reads "AARRGGBB" or "RRGGBB" (opaque), with or without a leading "#", digits of either case;
// none for anything else.
std::optional<Platform::Color> colorFromARGBHexString(const QString& text);

} // namespace KRKColorText
