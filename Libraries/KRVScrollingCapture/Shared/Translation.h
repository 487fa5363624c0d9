#pragma once

#include <cstdint>
#include <ostream>

namespace ScrollingCapture {

// How far the content moved from one frame to the next: a point at row y, column x of the
// first frame shows at row y + rows, column x + cols of the second. Content scrolled up by d
// pixels gives rows -d; (0, 0) is no movement, and what a failed detection answers.
class Translation {
public:
    Translation() = default;
    Translation(std::int32_t rows, std::int32_t cols) : m_rows(rows), m_cols(cols) {}

    std::int32_t GetRows() const { return m_rows; }
    std::int32_t GetCols() const { return m_cols; }

    bool operator==(const Translation& other) const {
        return m_rows == other.m_rows && m_cols == other.m_cols;
    }
    bool operator!=(const Translation& other) const { return !(*this == other); }

private:
    std::int32_t m_rows = 0;
    std::int32_t m_cols = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Translation& translation) {
    return out << "(" << translation.GetRows() << ", " << translation.GetCols() << ")";
}

} // namespace ScrollingCapture
