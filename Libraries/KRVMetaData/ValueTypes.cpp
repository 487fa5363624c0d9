/*
 * Implements the ownership rules of the cursor picture, its equality, and the text forms of the
 * value types. Copies go through one helper that allocates with malloc, because every release goes
 * through freeImageData and ends in free(). Moves hand the pointer over and null the source, so a
 * buffer is released by one object only.
 */
#include "Libraries/KRVMetaData/ValueTypes.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace KRVMetaData {

namespace {

// Null or zero bytes give null, so a picture without image bytes holds no allocation. A failed
// malloc becomes std::bad_alloc, which the copy operations let through.
std::uint8_t* copyImageBytes(const std::uint8_t* bytes, std::size_t count) {
    if (!bytes || count == 0)
        return nullptr;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(count));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, bytes, count);
    return copy;
}

} // namespace

CursorImage::CursorImage(std::uint64_t pid, std::uint32_t pdataSize, std::int32_t pvalueA,
                         std::int32_t pvalueB, std::uint8_t* buffer)
    : id(pid), dataSize(pdataSize), valueA(pvalueA), valueB(pvalueB), imageData(buffer) {}

CursorImage::CursorImage(const CursorImage& other)
    : id(other.id), dataSize(other.dataSize), valueA(other.valueA), valueB(other.valueB),
      imageData(copyImageBytes(other.imageData, other.imageByteCount())) {}

// Only the pointer is taken away from the source. Its dataSize stays, so a moved-from picture can
// still report image bytes while imageData is null; copying and comparing both test the pointer
// before reading through it.
CursorImage::CursorImage(CursorImage&& other) noexcept
    : id(other.id), dataSize(other.dataSize), valueA(other.valueA), valueB(other.valueB),
      imageData(std::exchange(other.imageData, nullptr)) {}

CursorImage& CursorImage::operator=(const CursorImage& other) {
    if (this == &other)
        return *this;
    // The copy is made before the old buffer goes: if the allocation throws, this object is
    // unchanged.
    std::uint8_t* copy = copyImageBytes(other.imageData, other.imageByteCount());
    freeImageData(true);
    id = other.id;
    dataSize = other.dataSize;
    valueA = other.valueA;
    valueB = other.valueB;
    imageData = copy;
    return *this;
}

CursorImage& CursorImage::operator=(CursorImage&& other) noexcept {
    if (this == &other)
        return *this;
    freeImageData(true);
    id = other.id;
    dataSize = other.dataSize;
    valueA = other.valueA;
    valueB = other.valueB;
    imageData = std::exchange(other.imageData, nullptr);
    return *this;
}

CursorImage::~CursorImage() {
    freeImageData(true);
}

void CursorImage::freeImageData(bool release) {
    if (release)
        std::free(imageData);
    imageData = nullptr;
}

bool operator==(const CursorImage& a, const CursorImage& b) {
    if (&a == &b)
        return true;
    if (a.id != b.id || a.dataSize != b.dataSize)
        return false;
    // Without a data block valueA and valueB are not part of the value, so they are left out.
    if (a.dataSize == 0)
        return true;
    if (a.valueA != b.valueA || a.valueB != b.valueB)
        return false;
    const std::size_t count = a.imageByteCount();
    // A dataSize of 1 to 8 ends here too, without a look at the pointers.
    if (count == 0)
        return true;
    // With bytes expected, a null buffer equals only another null buffer.
    if (!a.imageData || !b.imageData)
        return a.imageData == b.imageData;
    return std::memcmp(a.imageData, b.imageData, count) == 0;
}

std::ostream& operator<<(std::ostream& out, const Point& value) {
    return out << "(" << value.x << "," << value.y << ")";
}

std::ostream& operator<<(std::ostream& out, const DoublePoint& value) {
    return out << "(" << value.x << "," << value.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Rect& value) {
    return out << "(" << value.a << "," << value.b << "," << value.c << "," << value.d << ")";
}

std::ostream& operator<<(std::ostream& out, const Quad& value) {
    return out << "(" << value.points[0] << " " << value.points[1] << " " << value.points[2] << " "
               << value.points[3] << ")";
}

std::ostream& operator<<(std::ostream& out, const KeyStroke& value) {
    return out << "(" << value.a << "," << value.b << ")";
}

std::ostream& operator<<(std::ostream& out, const CursorImage& value) {
    // The last item is the buffer's address, not its contents, so equal pictures can print
    // differently.
    return out << "(" << value.id << "," << value.dataSize << "," << value.valueA << ","
               << value.valueB << "," << reinterpret_cast<std::intptr_t>(value.imageData) << ")";
}

} // namespace KRVMetaData
