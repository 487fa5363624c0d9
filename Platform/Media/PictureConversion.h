#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform::Media {

// BGRA (any alpha, ignored) to the three planes of yuv420p at the same size, BT.601 limited
// range as libswscale makes it; each chroma sample is the mean of its 2 x 2 pixels. `rows`
// is even, and so is the first row when the call converts a band of a larger picture. A
// screen recording's frames come this way: libswscale has no direct path from BGRA and
// takes about three times as long.
void convertBGRAToYUV420(const std::uint8_t* bgra, std::ptrdiff_t bgraStride, int width, int rows,
                         std::uint8_t* const planes[3], const int strides[3]);

} // namespace Platform::Media
