/*
 * Walks a PNG buffer chunk by chunk and reads or patches each chunk in place. A chunk object is
 * made only once its declared length is shown to fit the remaining bytes; the field readers check
 * no bounds themselves and rely on that. The walk takes each chunk from the factory, which
 * compares the CRCs and picks the gamma subclass, and then moves on by that chunk's size.
 */
#include "Libraries/PNGFix/PNGChunk.h"

#include "Libraries/PNGFix/PNGCrc.h"
#include "Libraries/PNGFix/PNGGammaChunk.h"
#include "Platform/Core/Format.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint64_t kHeaderAndCRC = 12;

} // namespace

std::uint32_t PNGChunk::readBigEndian(const std::uint8_t* bytes) {
    // Each byte is widened first: a plain byte would promote to signed int, and 0x80 or more
    // shifted by 24 does not fit there.
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

void PNGChunk::writeBigEndian(std::uint8_t* bytes, std::uint32_t value) {
    bytes[0] = std::uint8_t(value >> 24);
    bytes[1] = std::uint8_t(value >> 16);
    bytes[2] = std::uint8_t(value >> 8);
    bytes[3] = std::uint8_t(value);
}

std::unique_ptr<PNGChunk> PNGChunk::initWithPNGChunkHeaderPtr(std::uint8_t* headerPtr,
                                                              std::uint64_t available) {
    // The length field is read only after 12 bytes are known to be there. The sum is made in 64
    // bits, since in 32 bits a length of 0xFFFFFFF8 plus 12 would wrap to 4 and pass.
    if (!headerPtr || available < kHeaderAndCRC ||
        std::uint64_t(readBigEndian(headerPtr)) + kHeaderAndCRC > available)
        return nullptr;
    return std::unique_ptr<PNGChunk>(new PNGChunk(headerPtr));
}

std::unique_ptr<PNGChunk> PNGChunk::PNGChunkWithHeaderPtr(std::uint8_t* headerPtr,
                                                          std::uint64_t available) {
    std::unique_ptr<PNGChunk> chunk = initWithPNGChunkHeaderPtr(headerPtr, available);
    if (!chunk || !chunk->crcIsValid())
        return nullptr;
    if (chunk->chunkTypeStr() == QLatin1String("gAMA"))
        chunk.reset(new PNGGammaChunk(headerPtr));
    // Set after the possible swap to the gamma subclass, because the new object starts with the
    // flag cleared.
    chunk->m_crcChecked = true;
    return chunk;
}

// The chunks hold raw addresses into `data`, so they must not be used after it is resized or
// reallocated.
std::vector<std::unique_ptr<PNGChunk>> PNGChunk::chunksInPNGData(QByteArray& data) {
    std::vector<std::unique_ptr<PNGChunk>> chunks;
    const std::uint64_t length = std::uint64_t(data.size());
    if (length < sizeof kSignature || !data.startsWith(pngFileSignature()))
        return chunks;
    // data() detaches a shared array, so the chunks write into the caller's bytes alone.
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    std::uint64_t offset = sizeof kSignature;
    while (offset < length) {
        const std::uint64_t remaining = length - offset;
        if (remaining < kHeaderAndCRC ||
            std::uint64_t(readBigEndian(bytes + offset)) + kHeaderAndCRC > remaining)
            break;
        std::unique_ptr<PNGChunk> chunk = PNGChunkWithHeaderPtr(bytes + offset, remaining);
        if (!chunk)
            break;
        // The size is at least 12 and at most `remaining`, so the loop ends and the offset never
        // passes the length.
        offset += chunk->size();
        chunks.push_back(std::move(chunk));
    }
    return chunks;
}

QByteArray PNGChunk::pngFileSignature() {
    return QByteArray(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
}

std::uint32_t PNGChunk::dataLength() const {
    return readBigEndian(m_header);
}

std::uint32_t PNGChunk::chunkType() const {
    return readBigEndian(m_header + 4);
}

QString PNGChunk::chunkTypeStr() const {
    return QString::fromLatin1(reinterpret_cast<const char*>(m_header + 4), 4);
}

std::uint8_t* PNGChunk::data() const {
    return dataLength() == 0 ? nullptr : m_header + 8;
}

std::uint32_t PNGChunk::crc() const {
    return readBigEndian(m_header + 8 + dataLength());
}

std::uint32_t PNGChunk::computedCRC() const {
    // The CRC covers the type and the data but not the length field: for 4 data bytes it runs over
    // 8 bytes.
    return PNGCrc::crc(m_header + 4, std::size_t(dataLength()) + 4);
}

void PNGChunk::writeCRC() {
    writeBigEndian(m_header + 8 + dataLength(), computedCRC());
}

int PNGChunk::validate() {
    return m_crcChecked || crcIsValid() ? NothingToRepair : CRCMismatch;
}

QString PNGChunk::description() const {
    return Platform::format(QStringLiteral("<%@: %@, type: %@, dataLength: %d>"), className(),
                            QStringLiteral("0x%1").arg(quintptr(m_header), 0, 16), chunkTypeStr(),
                            qint64(dataLength()));
}
