#include "QuorbitEditor/Document/FileURLPboardReader.h"

#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/PasteboardReaders.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"

#include <QFileInfo>

std::optional<QString> FileURLPboardReader::imagePath(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const QString suffix = QFileInfo(path).suffix();
    if (!PasteboardManager::supportsType(suffix) ||
        StringAdditions::stringUTTypeFromExtension(suffix) ==
            QLatin1String(DocumentFileTypes::kProjectType))
        return std::nullopt;
    return path;
}

std::optional<QString> FileURLPboardReader::imagePath(Platform::Pasteboard& pasteboard) {
    if (!pasteboard.hasType(QLatin1String(Platform::Pasteboard::kUrlList)))
        return std::nullopt;
    const QList<QUrl> urls = pasteboard.urls();
    return urls.isEmpty() ? std::nullopt : imagePath(urls.first());
}

PasteboardReaderProtocol::Objects
FileURLPboardReader::objectsFromPasteboard(Platform::Pasteboard& pasteboard) {
    const auto path = imagePath(pasteboard);
    return path ? objectsFromURL(QUrl::fromLocalFile(*path)) : std::nullopt;
}

void FileURLPboardReader::readObjectsFromPasteboard(Platform::Pasteboard& pasteboard,
                                                    Completion done) {
    const auto path = imagePath(pasteboard);
    if (!path || QFileInfo(*path).size() <= EditorDocumentController::kLargestFileReadInPlace) {
        done(objectsFromPasteboard(pasteboard));
        return;
    }
    PasteboardReaders::imageObjectsForFiles(
        {*path}, [done = std::move(done)](ImageDocumentData::ObjectList objects) {
            done(std::move(objects));
        });
}

PasteboardReaderProtocol::Objects FileURLPboardReader::objectsFromURL(const QUrl& url) {
    const auto path = imagePath(url);
    if (!path)
        return std::nullopt;
    ImageDocumentData::ObjectList objects = PasteboardReaders::imageObjectsForFilesInPlace({*path});
    if (objects.isEmpty())
        return std::nullopt;
    return objects;
}
