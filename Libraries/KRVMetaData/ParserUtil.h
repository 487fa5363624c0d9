#pragma once

#include <cstdint>
#include <istream>

namespace KRVMetaData::ParserUtil {

// The stream's length: its end position, the position kept. On a failed stream every step
// fails and the length is the largest value.
std::uint64_t calcFileSize(std::istream& stream);

// True when `needed` bytes lie between the stream's position and `length`.
bool enoughBytesLeft(std::istream& stream, std::uint64_t length, std::uint64_t needed);

// An atom header: the big-endian 32-bit size and type, with the 64-bit size that follows a
// 32-bit size of 1. A 32-bit size of 0 means the atom runs to `length`. `headerSize` gets 8 or
// 16. False when the header does not fit before `length` or its 32-bit size is 2 to 7.
bool readAtomSizeAndType(std::istream& stream, std::uint64_t length, std::uint64_t* size,
                         std::uint32_t* type, std::uint32_t* headerSize = nullptr);

// A RIFF chunk header: the id as stored and the little-endian 32-bit size of its data.
bool readChunkTypeAndSize(std::istream& stream, std::uint64_t length, std::uint32_t* id,
                          std::uint32_t* size);

// A four-character code as a big-endian number, the way atom types are compared.
constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

} // namespace KRVMetaData::ParserUtil
