#include "QuorbitEditor/Document/FilenamePboardReader.h"

#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/PasteboardReaders.h"

#include <QFileInfo>

std::optional<QStringList> FilenamePboardReader::readablePaths(Platform::Pasteboard& pasteboard) {
    const QStringList paths = pasteboard.fileNames();
    if (paths.isEmpty())
        return std::nullopt;
    QStringList readable;
    for (const QString& path : paths)
        if (PasteboardManager::supportsType(QFileInfo(path).suffix()))
            readable << path;
    return readable;
}

PasteboardReaderProtocol::Objects
FilenamePboardReader::objectsFromPasteboard(Platform::Pasteboard& pasteboard) {
    const auto paths = readablePaths(pasteboard);
    if (!paths)
        return std::nullopt;
    return PasteboardReaders::imageObjectsForFilesInPlace(*paths);
}

void FilenamePboardReader::readObjectsFromPasteboard(Platform::Pasteboard& pasteboard,
                                                     Completion done) {
    const auto paths = readablePaths(pasteboard);
    if (!paths) {
        done(std::nullopt);
        return;
    }
    PasteboardReaders::imageObjectsForFiles(
        *paths, [done = std::move(done)](ImageDocumentData::ObjectList objects) {
            done(std::move(objects));
        });
}
