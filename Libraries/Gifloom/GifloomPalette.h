#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace Gifloom {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Colours gathered from a frame: the exact colours while there are few, and a histogram of
// 5 bits a channel with the sums of what fell into each cell, for the median cut.
class ColourCounter {
public:
    explicit ColourCounter(int exactLimit);
    void add(uint8_t r, uint8_t g, uint8_t b);
    bool exactFits() const { return exactFits_; }
    const std::vector<uint32_t>& exactColours() const { return exact_; }

    static constexpr int kCells = 32 * 32 * 32;
    static int cellOf(uint8_t r, uint8_t g, uint8_t b) {
        return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    }
    struct Cell {
        uint32_t count = 0;
        uint64_t r = 0, g = 0, b = 0;
    };
    const std::vector<Cell>& cells() const { return cells_; }

private:
    int exactLimit_;
    bool exactFits_ = true;
    std::vector<uint32_t> exact_; // 0xRRGGBB, kept sorted
    std::vector<Cell> cells_;
};

// A palette of at most `maxColours` entries and the mapping of colours to its indices.
class Palette {
public:
    // The exact colours when they fit, else a median cut of the histogram.
    static Palette fromCounter(const ColourCounter& counter, int maxColours);

    const std::vector<Rgb>& colours() const { return colours_; }
    // The nearest entry (exact colours map to themselves); cached per histogram cell.
    uint8_t indexOf(uint8_t r, uint8_t g, uint8_t b);
    bool isExact() const { return exact_; }
    // The largest spacing between neighbouring entries along one channel, which scales the
    // dither so that a factor of 1 spans one palette step.
    int step() const { return step_; }

private:
    std::vector<Rgb> colours_;
    bool exact_ = false;
    std::vector<uint32_t> exactKeys_; // sorted, parallel to exactIndex_
    std::vector<uint8_t> exactIndex_;
    std::vector<int16_t> cellCache_;
    int step_ = 8;
};

} // namespace Gifloom
