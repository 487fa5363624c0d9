#include "Libraries/PNGFix/PNGCrc.h"

#include <zlib.h>

namespace PNGCrc {

// zlib's CRC-32 is the PNG one and runs several times faster than a table walk on the image
// data every project load checks. It takes and gives the finished value; `update` carries
// the running register, which is that value inverted.
std::uint32_t update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    return std::uint32_t(::crc32_z(crc ^ 0xffffffffu, bytes, length)) ^ 0xffffffffu;
}

std::uint32_t crc(const std::uint8_t* bytes, std::size_t length) {
    return std::uint32_t(::crc32_z(0, bytes, length));
}

} // namespace PNGCrc
