#include "Libraries/PNGFix/PNGGammaRepair.h"

#include "Libraries/PNGFix/PNGChunk.h"
#include "Platform/Core/FileSystem.h"

#include <QFile>

#include <cerrno>

int validatePNGGammaChunk(QByteArray& data) {
    for (const std::unique_ptr<PNGChunk>& chunk : PNGChunk::chunksInPNGData(data)) {
        const int result = chunk->validate();
        if (result == PNGChunk::CRCMismatch || result == PNGChunk::GammaCorrected)
            return result;
    }
    return PNGChunk::NothingToRepair;
}

int repairPNGGammaInFile(const QString& path, Platform::Error* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::fail(error, Platform::posixError(errno ? errno : ENOENT, path));
        return -1;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Platform::fail(error, Platform::posixError(EIO, path));
        return -1;
    }
    file.close();
    const int result = validatePNGGammaChunk(data);
    if (result == PNGChunk::GammaCorrected &&
        !Platform::FileSystem::writeFileAtomically(path, data, error))
        return -1;
    return result;
}
