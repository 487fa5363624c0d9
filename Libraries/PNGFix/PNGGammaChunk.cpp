#include "Libraries/PNGFix/PNGGammaChunk.h"

std::uint32_t PNGGammaChunk::rawGammaValue() const {
    return holdsValue() ? readBigEndian(data()) : 0;
}

void PNGGammaChunk::setRawGammaValue(std::uint32_t value) {
    // A chunk too short to hold a value has nothing that could be written without
    // overwriting its CRC.
    if (!holdsValue())
        return;
    writeBigEndian(data(), value);
    writeCRC();
}

int PNGGammaChunk::validateGammaValue() {
    if (!holdsValue())
        return NothingToRepair;
    const double gamma = double(rawGammaValue()) / 100000.0;
    if (!(gamma > 1.0))
        return NothingToRepair;
    setRawGammaValue(static_cast<std::uint32_t>((1.0 / gamma) * 100000.0));
    return GammaCorrected;
}

int PNGGammaChunk::validate() {
    const int base = PNGChunk::validate();
    if (base == CRCMismatch)
        return CRCMismatch;
    return validateGammaValue();
}
