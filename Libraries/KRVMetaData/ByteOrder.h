/*
 * Converts integers between host values and fixed byte orders, in memory and on streams. The load
 * and store templates work by shifting, so their result does not depend on the host's own order,
 * and the stream functions are thin layers over them. The type argument alone decides how many
 * bytes are read or written.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

// Byte-order helpers: streams are little-endian inside, the atoms around them big-endian.
namespace KRVMetaData {

inline std::uint32_t swapInt(std::uint32_t value) {
    return __builtin_bswap32(value);
}
inline std::uint64_t swapInt(std::uint64_t value) {
    return __builtin_bswap64(value);
}

// Needs sizeof(U) readable bytes but no alignment. As a 32-bit number, 00 00 01 02 gives 258.
template <typename U> U loadBigEndian(const unsigned char* bytes) {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i)
        value = static_cast<U>(value << 8 | bytes[i]);
    return value;
}

template <typename U> U loadLittleEndian(const unsigned char* bytes) {
    U value = 0;
    // Counts down from the last, most significant byte; testing before the decrement ends the loop
    // at 0 without the unsigned index wrapping.
    for (std::size_t i = sizeof(U); i-- > 0;)
        value = static_cast<U>(value << 8 | bytes[i]);
    return value;
}

template <typename U> void storeBigEndian(U value, unsigned char* bytes) {
    for (std::size_t i = sizeof(U); i-- > 0;) {
        bytes[i] = static_cast<unsigned char>(value & 0xff);
        value = static_cast<U>(value >> 8);
    }
}

template <typename U> void storeLittleEndian(U value, unsigned char* bytes) {
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        bytes[i] = static_cast<unsigned char>(value & 0xff);
        value = static_cast<U>(value >> 8);
    }
}

// Reads a big-endian number; 0 with the stream failed when it is cut short.
template <typename U> U readSwappedInt(std::istream& in) {
    unsigned char bytes[sizeof(U)] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return 0;
    return loadBigEndian<U>(bytes);
}

// Name U explicitly when passing a literal: a bare 1 would be written with the width of int.
template <typename U> void writeSwappedInt(std::ostream& out, U value) {
    unsigned char bytes[sizeof(U)];
    storeBigEndian(value, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <typename U> void writeLittleEndian(std::ostream& out, U value) {
    unsigned char bytes[sizeof(U)];
    storeLittleEndian(value, bytes);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Copying the bytes is the defined way to see a double as an integer; 1.0 gives
// 0x3FF0000000000000.
inline std::uint64_t doubleBits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double bitsDouble(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace KRVMetaData
