#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// One chunk of a PNG byte buffer that the caller owns and keeps alive: reads and writes go
// straight to those bytes, nothing is copied. Besides the chunk's first byte it keeps how many
// bytes of the buffer follow it, so no read or write ever leaves the buffer.
class PNGChunk {
public:
    // Validation results of `validate`.
    enum Validation { NothingToRepair = 0, CRCMismatch = 1, GammaCorrected = 2 };

    // A chunk on `headerPtr` with `available` bytes of the buffer from there on; nothing for a
    // null address or when the chunk's header or body does not fit.
    static std::unique_ptr<PNGChunk> initWithPNGChunkHeaderPtr(std::uint8_t* headerPtr,
                                                               std::uint64_t available);
    // A PNGGammaChunk when the type is "gAMA", else a PNGChunk; nothing when it does not fit
    // or its stored CRC does not match its contents.
    static std::unique_ptr<PNGChunk> PNGChunkWithHeaderPtr(std::uint8_t* headerPtr,
                                                           std::uint64_t available);
    // The chunks of `data` in file order, up to the first that is damaged or cut off; empty
    // when the data does not begin with the PNG signature.
    static std::vector<std::unique_ptr<PNGChunk>> chunksInPNGData(QByteArray& data);
    static QByteArray pngFileSignature();

    virtual ~PNGChunk() = default;
    PNGChunk(const PNGChunk&) = delete;
    PNGChunk& operator=(const PNGChunk&) = delete;

    std::uint8_t* chunkHeaderP() const { return m_header; }
    std::uint8_t* bytePtr() const { return m_header; }
    std::uint32_t dataLength() const;
    // The four type bytes as one value in file order (the first byte most significant).
    std::uint32_t chunkType() const;
    QString chunkTypeStr() const;
    // The chunk's data, or null when it has none.
    std::uint8_t* data() const;
    std::uint32_t crc() const;
    std::uint32_t computedCRC() const;
    bool crcIsValid() const { return crc() == computedCRC(); }
    // Length, type, data and CRC together.
    std::uint64_t size() const { return std::uint64_t(dataLength()) + 12; }

    virtual int validate();
    virtual QString className() const { return QStringLiteral("PNGChunk"); }
    QString description() const;

protected:
    PNGChunk(std::uint8_t* headerPtr) : m_header(headerPtr) {}
    // Stores the CRC of the current contents after the data.
    void writeCRC();

    static std::uint32_t readBigEndian(const std::uint8_t* bytes);
    static void writeBigEndian(std::uint8_t* bytes, std::uint32_t value);

private:
    std::uint8_t* m_header;
    // The walk checked the CRC when it made the chunk; validating does not do it again.
    bool m_crcChecked = false;
};
