#pragma once

namespace KRVV::Common {

// Channel layouts the conversions know; 8-bit ranges are OpenCV's (hue 0..179, L*, a*, b*
// scaled to 0..255 with a* and b* offset by 128).
enum class ColorSpace : int {
    BGR = 0,
    BGRA = 1,
    Gray = 2,
    HSV = 3,
    RGB = 4,
    RGBA = 5,
    Lab = 6,
};

} // namespace KRVV::Common
