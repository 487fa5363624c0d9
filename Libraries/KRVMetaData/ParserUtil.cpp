#include "Libraries/KRVMetaData/ParserUtil.h"

#include "Libraries/KRVMetaData/ByteOrder.h"

namespace KRVMetaData::ParserUtil {

std::uint64_t calcFileSize(std::istream& stream) {
    const std::istream::pos_type at = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.seekg(at);
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(end));
}

bool enoughBytesLeft(std::istream& stream, std::uint64_t length, std::uint64_t needed) {
    if (length < needed)
        return false;
    const std::istream::pos_type at = stream.tellg();
    if (at == std::istream::pos_type(-1))
        return false;
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(at)) <= length - needed;
}

bool readAtomSizeAndType(std::istream& stream, std::uint64_t length, std::uint64_t* size,
                         std::uint32_t* type, std::uint32_t* headerSize) {
    if (!enoughBytesLeft(stream, length, 8))
        return false;
    const std::uint64_t start =
        static_cast<std::uint64_t>(static_cast<std::streamoff>(stream.tellg()));
    const std::uint32_t small = readSwappedInt<std::uint32_t>(stream);
    *type = readSwappedInt<std::uint32_t>(stream);
    if (!stream)
        return false;
    std::uint32_t header = 8;
    if (small == 1) {
        if (!enoughBytesLeft(stream, length, 8))
            return false;
        *size = readSwappedInt<std::uint64_t>(stream);
        header = 16;
        if (!stream)
            return false;
    } else if (small == 0) {
        *size = length - start;
    } else if (small < 8) {
        return false;
    } else {
        *size = small;
    }
    if (headerSize)
        *headerSize = header;
    return true;
}

bool readChunkTypeAndSize(std::istream& stream, std::uint64_t length, std::uint32_t* id,
                          std::uint32_t* size) {
    if (!enoughBytesLeft(stream, length, 4))
        return false;
    unsigned char bytes[4];
    if (!stream.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    *id = loadBigEndian<std::uint32_t>(bytes);
    if (!enoughBytesLeft(stream, length, 4))
        return false;
    if (!stream.read(reinterpret_cast<char*>(bytes), 4))
        return false;
    *size = loadLittleEndian<std::uint32_t>(bytes);
    return true;
}

} // namespace KRVMetaData::ParserUtil
