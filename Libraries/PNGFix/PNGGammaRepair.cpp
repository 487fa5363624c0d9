/*
 * Applies the gamma repair to PNG bytes in memory, or to a file that is read whole, repaired in
 * memory and written back only if its gamma changed.
 */
#include "Libraries/PNGFix/PNGGammaRepair.h"

#include "Libraries/PNGFix/PNGChunk.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"

#include <QFile>

#include <cerrno>

int validatePNGGammaChunk(QByteArray& data) {
    // The chunks point into `data`, so a correction is already in the caller's bytes on return.
    for (const std::unique_ptr<PNGChunk>& chunk : PNGChunk::chunksInPNGData(data)) {
        const int result = chunk->validate();
        if (result == PNGChunk::CRCMismatch || result == PNGChunk::GammaCorrected)
            return result;
    }
    return PNGChunk::NothingToRepair;
}

int repairPNGGammaInFile(const QString& path, Platform::Error* error) {
    auto read =
        Platform::FileSystem::readRegularFile(path, Platform::Limits::kMaxImageFileBytes, error);
    if (!read)
        return -1;
    QByteArray data = std::move(*read);
    const int result = validatePNGGammaChunk(data);
    if (result == PNGChunk::GammaCorrected &&
        !Platform::FileSystem::writeFileAtomically(path, data, error))
        return -1;
    return result;
}
