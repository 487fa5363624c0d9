#pragma once

#include "Libraries/PNGFix/PNGChunk.h"

// The "gAMA" chunk: gamma × 100000 as an unsigned big-endian value at the start of its data.
class PNGGammaChunk : public PNGChunk {
public:
    std::uint8_t* gammaHeaderP() const { return chunkHeaderP(); }
    // The stored value; 0 when the chunk's data is too short to hold one.
    std::uint32_t rawGammaValue() const;
    // Writes the value and the CRC that matches the new contents.
    void setRawGammaValue(std::uint32_t value);
    // A gamma above 1.0 is replaced by its reciprocal (truncated): GammaCorrected; anything
    // else stays: NothingToRepair.
    int validateGammaValue();

    int validate() override;
    QString className() const override { return QStringLiteral("PNGGammaChunk"); }

private:
    friend class PNGChunk;
    using PNGChunk::PNGChunk;
    bool holdsValue() const { return dataLength() >= 4; }
};
