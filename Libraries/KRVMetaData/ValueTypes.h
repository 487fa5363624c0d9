/*
 * Defines the values that metadata entries carry, with equality and a short text form for
 * diagnostics. The small structs own nothing and start at zero. The cursor picture is the
 * exception: it holds a malloc buffer whose length is worked out from dataSize, copies it deeply
 * and hands it over on a move. Its fields are public, so code that sets them must keep size and
 * pointer in step.
 */
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace KRVMetaData {

using StringList = std::vector<std::string>;

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    Point() = default;
    Point(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const Point& a, const Point& b) { return !(a == b); }
};

struct DoublePoint {
    double x = 0;
    double y = 0;
    DoublePoint() = default;
    DoublePoint(double px, double py) : x(px), y(py) {}
    // Exact floating-point comparison: a NaN coordinate makes a point unequal even to itself,
    // while 0.0 and -0.0 are equal. Quad takes over both effects through its points.
    friend bool operator==(const DoublePoint& a, const DoublePoint& b) {
        return a.x == b.x && a.y == b.y;
    }
    friend bool operator!=(const DoublePoint& a, const DoublePoint& b) { return !(a == b); }
};

// Four numbers the library gives no geometric meaning.
struct Rect {
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    Rect() = default;
    Rect(std::int32_t pa, std::int32_t pb, std::int32_t pc, std::int32_t pd)
        : a(pa), b(pb), c(pc), d(pd) {}
    friend bool operator==(const Rect& l, const Rect& r) {
        return l.a == r.a && l.b == r.b && l.c == r.c && l.d == r.d;
    }
    friend bool operator!=(const Rect& l, const Rect& r) { return !(l == r); }
};

struct Quad {
    std::array<DoublePoint, 4> points{};
    Quad() = default;
    Quad(DoublePoint p0, DoublePoint p1, DoublePoint p2, DoublePoint p3) : points{p0, p1, p2, p3} {}
    // Compared position by position: the same four points in another order make a different quad.
    friend bool operator==(const Quad& l, const Quad& r) { return l.points == r.points; }
    friend bool operator!=(const Quad& l, const Quad& r) { return !(l == r); }
};

struct KeyStroke {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    KeyStroke() = default;
    KeyStroke(std::uint32_t pa, std::uint32_t pb) : a(pa), b(pb) {}
    friend bool operator==(const KeyStroke& l, const KeyStroke& r) {
        return l.a == r.a && l.b == r.b;
    }
    friend bool operator!=(const KeyStroke& l, const KeyStroke& r) { return !(l == r); }
};

// A cursor picture: `dataSize` is 0 (no data block) or 8 plus the number of image bytes, the
// first 8 bytes of the block being valueA and valueB. The image bytes are owned and released
// with free().
class CursorImage {
public:
    // Starts without a data block: dataSize is 0 and the pointer null, which free() accepts in the
    // destructor.
    CursorImage() = default;
    // Takes ownership of `buffer` (dataSize - 8 bytes from malloc, or null).
    CursorImage(std::uint64_t id, std::uint32_t dataSize, std::int32_t valueA, std::int32_t valueB,
                std::uint8_t* buffer);
    CursorImage(const CursorImage& other);
    CursorImage(CursorImage&& other) noexcept;
    CursorImage& operator=(const CursorImage& other);
    CursorImage& operator=(CursorImage&& other) noexcept;
    virtual ~CursorImage();

    std::uint64_t id = 0;
    std::uint32_t dataSize = 0;
    std::int32_t valueA = 0;
    std::int32_t valueB = 0;
    // Must come from malloc, since free() releases it. Assigning this field directly releases
    // nothing; an owned buffer has to go through freeImageData(true) first.
    std::uint8_t* imageData = nullptr;

    static constexpr std::uint32_t imageOffset() { return 8; }
    // The test keeps the unsigned subtraction from wrapping: 12 gives 4 and 8 gives 0, where 5
    // would otherwise give 4294967293.
    std::size_t imageByteCount() const { return dataSize > 8 ? dataSize - 8 : 0; }
    // Forgets the buffer, releasing it only when asked to.
    void freeImageData(bool release);

    // Two pictures with dataSize 0 are equal as soon as their ids match, whatever valueA and
    // valueB hold.
    friend bool operator==(const CursorImage& a, const CursorImage& b);
    friend bool operator!=(const CursorImage& a, const CursorImage& b) { return !(a == b); }
};

// Diagnostic text forms.
std::ostream& operator<<(std::ostream& out, const Point& value);
std::ostream& operator<<(std::ostream& out, const DoublePoint& value);
std::ostream& operator<<(std::ostream& out, const Rect& value);
std::ostream& operator<<(std::ostream& out, const Quad& value);
std::ostream& operator<<(std::ostream& out, const KeyStroke& value);
std::ostream& operator<<(std::ostream& out, const CursorImage& value);

} // namespace KRVMetaData
