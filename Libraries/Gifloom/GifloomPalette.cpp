/*
 * Reduces an image's colours to a small palette and maps pixels to its entries. ColourCounter
 * tallies each pixel in a grid of 32 steps per channel and, while there are few enough, in a
 * sorted list of distinct colours. Palette::fromCounter takes that list as it is when it fits and
 * otherwise splits the grid by median cut, so all pixels must be added before it runs. indexOf
 * then looks colours up and fills a cache on the way, so it changes the palette and must not run
 * on one palette from several threads at once.
 */
#include "Libraries/Gifloom/GifloomPalette.h"

#include <algorithm>
#include <cmath>

namespace Gifloom {

ColourCounter::ColourCounter(int exactLimit) : exactLimit_(exactLimit), cells_(kCells) {}

void ColourCounter::add(uint8_t r, uint8_t g, uint8_t b) {
    Cell& cell = cells_[size_t(cellOf(r, g, b))];
    ++cell.count;
    // The sums take the full 8-bit values, so a palette colour is the true mean of its pixels, not
    // a cell centre.
    cell.r += r;
    cell.g += g;
    cell.b += b;
    if (!exactFits_)
        return;
    const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    auto at = std::lower_bound(exact_.begin(), exact_.end(), key);
    if (at != exact_.end() && *at == key)
        return;
    // Reached only by a new colour, so exactly exactLimit_ distinct colours still fit. The next
    // one ends the list for good, while the grid goes on counting.
    if (int(exact_.size()) == exactLimit_) {
        exactFits_ = false;
        exact_.clear();
        return;
    }
    exact_.insert(at, key);
}

namespace {

struct Box {
    int lo[3], hi[3]; // inclusive cell coordinates
    uint64_t count = 0;
};

// Undoes the packing r << 10 | g << 5 | b: cell 1091 is 1024 + 64 + 3, so its coordinates are 1, 2
// and 3.
int coordinate(int cell, int axis) {
    return axis == 0 ? cell >> 10 : axis == 1 ? (cell >> 5) & 31 : cell & 31;
}

// Recounts the box and tightens it to its occupied cells. An empty box keeps its bounds and gets
// count 0.
void shrink(Box& box, const std::vector<ColourCounter::Cell>& cells) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    uint64_t count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const auto& cell = cells[size_t(r << 10 | g << 5 | b)];
                if (!cell.count)
                    continue;
                count += cell.count;
                const int c[3] = {r, g, b};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], c[a]);
                    hi[a] = std::max(hi[a], c[a]);
                }
            }
    box.count = count;
    if (count)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = lo[a];
            box.hi[a] = hi[a];
        }
}

} // namespace

Palette Palette::fromCounter(const ColourCounter& counter, int maxColours) {
    Palette palette;
    // -1 marks a cell that indexOf has not looked up yet.
    palette.cellCache_.assign(ColourCounter::kCells, -1);
    if (counter.exactFits()) {
        palette.exact_ = true;
        palette.exactKeys_ = counter.exactColours();
        for (size_t i = 0; i < palette.exactKeys_.size(); ++i) {
            const uint32_t key = palette.exactKeys_[i];
            palette.colours_.push_back(Rgb{uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)});
            // Indices are single bytes, so they stay distinct only up to 256 colours.
            palette.exactIndex_.push_back(uint8_t(i));
        }
        // Without any pixels there is still one entry, so index 0 is valid.
        if (palette.colours_.empty())
            palette.colours_.push_back(Rgb{});
        palette.step_ = 0;
        return palette;
    }
    const auto& cells = counter.cells();
    std::vector<Box> boxes(1);
    boxes[0] = Box{{0, 0, 0}, {31, 31, 31}, 0};
    shrink(boxes[0], cells);
    // Split the box with the most pixels along its longest side, at the pixel median; a box
    // of one cell cannot be split, so the loop ends when none is left to split.
    while (int(boxes.size()) < maxColours) {
        int best = -1;
        uint64_t bestScore = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Box& box = boxes[i];
            const int side =
                std::max({box.hi[0] - box.lo[0], box.hi[1] - box.lo[1], box.hi[2] - box.lo[2]});
            if (side == 0)
                continue;
            // Pixels times the longest side in cells, so a wide box can beat a fuller narrow one:
            // 100 pixels over 8 cells score 800, 300 over 2 cells only 600.
            const uint64_t score = box.count * uint64_t(side + 1);
            if (score > bestScore) {
                bestScore = score;
                best = int(i);
            }
        }
        if (best < 0)
            break;
        Box box = boxes[size_t(best)];
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (box.hi[a] - box.lo[a] > box.hi[axis] - box.lo[axis])
                axis = a;
        std::vector<uint64_t> slice(32, 0);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int cell = r << 10 | g << 5 | b;
                    slice[size_t(coordinate(cell, axis))] += cells[size_t(cell)].count;
                }
        uint64_t running = 0;
        int cut = box.lo[axis];
        // Stops short of the last slice so that the upper half is left with one. Slices of 10, 20
        // and 70 pixels never reach half within the first two, so the cut falls after the second.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            running += slice[size_t(v)];
            cut = v;
            if (running * 2 >= box.count)
                break;
        }
        Box low = box, high = box;
        low.hi[axis] = cut;
        high.lo[axis] = cut + 1;
        // Both halves are tightened at once, because the next round's scores rely on exact bounds
        // and counts.
        shrink(low, cells);
        shrink(high, cells);
        boxes[size_t(best)] = low;
        if (high.count)
            boxes.push_back(high);
        if (!low.count)
            boxes.erase(boxes.begin() + best);
    }
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        for (int cr = box.lo[0]; cr <= box.hi[0]; ++cr)
            for (int cg = box.lo[1]; cg <= box.hi[1]; ++cg)
                for (int cb = box.lo[2]; cb <= box.hi[2]; ++cb) {
                    const auto& cell = cells[size_t(cr << 10 | cg << 5 | cb)];
                    n += cell.count;
                    r += cell.r;
                    g += cell.g;
                    b += cell.b;
                }
        // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives 3.
        if (n)
            palette.colours_.push_back(
                Rgb{uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)});
    }
    if (palette.colours_.empty())
        palette.colours_.push_back(Rgb{});
    // About one palette step: a median cut puts its colours where the pixels are, so they lie
    // about a quarter as far apart as colours spread evenly over the whole cube would. Measured
    // on a screencast: a full even step doubled the noise, cost half as much again in size
    // and dropped the mean SSIM from 0.98 to 0.88.
    palette.step_ =
        std::clamp(int(std::lround(64.0 / std::cbrt(double(palette.colours_.size())))), 1, 64);
    return palette;
}

// An exact palette finds a counted colour by binary search; a colour that was never counted falls
// through to the nearest-entry search.
uint8_t Palette::indexOf(uint8_t r, uint8_t g, uint8_t b) {
    if (exact_) {
        const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        auto at = std::lower_bound(exactKeys_.begin(), exactKeys_.end(), key);
        if (at != exactKeys_.end() && *at == key)
            return exactIndex_[size_t(at - exactKeys_.begin())];
    }
    const int cell = ColourCounter::cellOf(r, g, b);
    int16_t& cached = cellCache_[size_t(cell)];
    // Other palettes answer per cell, measured from its centre (13 lies in the cell around 12), so
    // the result does not depend on which colour asked first. Exact palettes skip the cache, since
    // two colours in one cell may need different entries.
    if (cached >= 0 && !exact_)
        return uint8_t(cached);
    // The nearest entry to the cell's centre (for exact palettes, to the colour itself).
    const int cr = exact_ ? r : (r & ~7) + 4, cg = exact_ ? g : (g & ~7) + 4,
              cb = exact_ ? b : (b & ~7) + 4;
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colours_.size(); ++i) {
        const int dr = colours_[i].r - cr, dg = colours_[i].g - cg, db = colours_[i].b - cb;
        // Green differences weigh most and blue least: 10 steps of green count 400, 10 of blue
        // 200. The largest possible sum, 9 * 255 * 255, stays far below the starting 1 << 30.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        // On a tie the entry with the lower index stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    if (!exact_)
        cached = int16_t(best);
    return uint8_t(best);
}

} // namespace Gifloom
