#pragma once

#include <cstdint>
#include <ostream>

namespace KRVV::Stitching {

// How far content moved from one frame to the next: what frame A shows at (y, x), frame B
// shows at (y + rows, x + cols). Scrolling down moves content up, so rows is negative.
struct Translation {
    std::int32_t rows = 0;
    std::int32_t cols = 0;

    Translation() = default;
    Translation(std::int32_t rows_, std::int32_t cols_) : rows(rows_), cols(cols_) {}

    bool operator==(const Translation& other) const {
        return rows == other.rows && cols == other.cols;
    }
    bool operator!=(const Translation& other) const { return !(*this == other); }
};

inline std::ostream& operator<<(std::ostream& out, const Translation& t) {
    return out << "(" << t.rows << ", " << t.cols << ")";
}

// Which displacements the detector searches.
enum class TranslationOrientation : std::int32_t {
    Vertical = 0,
    Horizontal = 1,
    Both = 2,
};

} // namespace KRVV::Stitching
