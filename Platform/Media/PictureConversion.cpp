/*
 * Turns packed BGRA rows into the three yuv420p planes with fixed-point integer weights. The
 * picture is walked two rows at a time: each row of a pair gives a luma row, and the pair together
 * gives one row of each chroma plane. No state is kept between calls, so bands can run side by
 * side when each has its own output rows.
 */
#include "Platform/Media/PictureConversion.h"

namespace Platform::Media {

namespace {

// 16-bit arithmetic throughout (the sums stay below 65536), so the compiler can work on
// twice as many pixels per vector step; this file is built with -O3 for that.
void lumaRow(const std::uint8_t* __restrict pixels, std::uint8_t* __restrict luma, int width) {
    for (int x = 0; x < width; ++x) {
        // White sums to 220 * 255 + 128 = 56228, which still fits 16 bits, and ends as 219 + 16 =
        // 235; black ends as 16.
        const auto weighted = std::uint16_t(66 * pixels[4 * x + 2] + 129 * pixels[4 * x + 1] +
                                            25 * pixels[4 * x] + 128);
        luma[x] = std::uint8_t((weighted >> 8) + 16);
    }
}

void chromaRow(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
               std::uint8_t* __restrict u, std::uint8_t* __restrict v, int pairs) {
    for (int x = 0; x < pairs; ++x) {
        const auto mean = [&](int channel) {
            return std::int16_t((top[8 * x + channel] + top[8 * x + 4 + channel] +
                                 bottom[8 * x + channel] + bottom[8 * x + 4 + channel] + 2) >>
                                2);
        };
        const std::int16_t b = mean(0), g = mean(1), r = mean(2);
        // Both weight sets sum to zero, so any grey gives 128. Pure blue gives u = (28688 >> 8) +
        // 128 = 240.
        u[x] = std::uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[x] = std::uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

} // namespace

void convertBGRAToYUV420(const std::uint8_t* bgra, std::ptrdiff_t bgraStride, int width, int rows,
                         std::uint8_t* const planes[3], const int strides[3]) {
    // A last row without a partner is left unconverted.
    for (int y = 0; y + 1 < rows; y += 2) {
        const std::uint8_t* top = bgra + std::ptrdiff_t(y) * bgraStride;
        const std::uint8_t* bottom = top + bgraStride;
        lumaRow(top, planes[0] + std::ptrdiff_t(y) * strides[0], width);
        lumaRow(bottom, planes[0] + std::ptrdiff_t(y + 1) * strides[0], width);
        chromaRow(top, bottom, planes[1] + std::ptrdiff_t(y / 2) * strides[1],
                  planes[2] + std::ptrdiff_t(y / 2) * strides[2], width / 2);
    }
}

} // namespace Platform::Media
