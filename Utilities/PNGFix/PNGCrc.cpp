#include "Utilities/PNGFix/PNGCrc.h"

#include <array>

namespace PNGCrc {

namespace {

const std::array<std::uint32_t, 256>& table() {
    static const std::array<std::uint32_t, 256> built = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return built;
}

} // namespace

std::uint32_t update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    const auto& entries = table();
    std::uint32_t c = crc;
    for (std::size_t n = 0; n < length; ++n)
        c = entries[(c ^ bytes[n]) & 0xff] ^ (c >> 8);
    return c;
}

std::uint32_t crc(const std::uint8_t* bytes, std::size_t length) {
    return update(0xffffffffu, bytes, length) ^ 0xffffffffu;
}

} // namespace PNGCrc
