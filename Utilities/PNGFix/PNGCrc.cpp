#include "Utilities/PNGFix/PNGCrc.h"

#include <array>
#include <bit>
#include <cstring>

namespace PNGCrc {

namespace {

using Table = std::array<std::array<std::uint32_t, 256>, 8>;

// Row 0 is the PNG specification's table (make_crc_table). Rows 1 to 7 let the loop take
// eight bytes a step ("slicing by eight"); the result is the same CRC, several times faster
// on the image data that every project load walks.
const Table& tables() {
    static const Table built = [] {
        Table t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (std::uint32_t n = 0; n < 256; ++n)
            for (int row = 1; row < 8; ++row)
                t[row][n] = t[0][t[row - 1][n] & 0xff] ^ (t[row - 1][n] >> 8);
        return t;
    }();
    return built;
}

} // namespace

std::uint32_t update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    const Table& t = tables();
    std::uint32_t c = crc;
    while (length >= 8) {
        std::uint32_t low, high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        low ^= c;
        c = t[7][low & 0xff] ^ t[6][(low >> 8) & 0xff] ^ t[5][(low >> 16) & 0xff] ^
            t[4][low >> 24] ^ t[3][high & 0xff] ^ t[2][(high >> 8) & 0xff] ^
            t[1][(high >> 16) & 0xff] ^ t[0][high >> 24];
        bytes += 8;
        length -= 8;
    }
    for (std::size_t n = 0; n < length; ++n)
        c = t[0][(c ^ bytes[n]) & 0xff] ^ (c >> 8);
    return c;
}

std::uint32_t crc(const std::uint8_t* bytes, std::size_t length) {
    return update(0xffffffffu, bytes, length) ^ 0xffffffffu;
}

} // namespace PNGCrc
