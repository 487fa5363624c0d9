#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of PNG chunks: reflected polynomial 0xEDB88320, register preset to all ones,
// result complemented. The table is built once, on first use.
namespace PNGCrc {

// Runs `length` bytes through the register `crc` (not preset, not complemented).
std::uint32_t update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length);
// The complemented CRC of `length` bytes.
std::uint32_t crc(const std::uint8_t* bytes, std::size_t length);

} // namespace PNGCrc
