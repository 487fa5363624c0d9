#include "QuorbitEditor/Document/PasteboardReaders.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/FileURLPboardReader.h"
#include "QuorbitEditor/Document/FilenamePboardReader.h"
#include "QuorbitEditor/Document/HTMLPasteboardReader.h"
#include "QuorbitEditor/Document/QuorbitDocumentPboardReader.h"
#include "QuorbitEditor/Document/QuorbitPboardReader.h"
#include "QuorbitEditor/Document/TextPboardReader.h"
#include "QuorbitEditor/Document/TiffPboardReader.h"

#include <QFileInfo>

namespace {

using Readers = std::vector<std::shared_ptr<PasteboardReaderProtocol>>;

void askFrom(const std::shared_ptr<Readers>& readers, std::size_t index,
             Platform::Pasteboard& pasteboard, PasteboardReaderProtocol::Completion done) {
    if (index >= readers->size()) {
        done(std::nullopt);
        return;
    }
    // The reader is kept until it has answered.
    auto reader = (*readers)[index];
    reader->readObjectsFromPasteboard(pasteboard, [readers, index, &pasteboard, done, reader](
                                                      PasteboardReaderProtocol::Objects objects) {
        if (objects)
            done(std::move(objects));
        else
            askFrom(readers, index + 1, pasteboard, done);
    });
}

// What reading a list of image files gave: the bitmaps of those that decode, in order, and the
// errors of those that could not be read.
struct FileReads {
    QList<Platform::Bitmap> bitmaps;
    QList<Platform::Error> failures;
};

// Safe on a worker: no object is made here.
FileReads readImageFiles(const QStringList& paths) {
    FileReads reads;
    for (const QString& path : paths) {
        Platform::Error error;
        const auto bytes = Platform::FileSystem::readRegularFile(
            path, Platform::Limits::kMaxImageFileBytes, &error);
        if (!bytes) {
            reads.failures << error;
            continue;
        }
        // Projects and movies are readable types too; their bytes are no bitmap.
        const auto decoded = Platform::ImageCodecs::read(*bytes);
        if (decoded && !decoded->bitmap.isNull())
            reads.bitmaps << decoded->bitmap;
    }
    return reads;
}

ImageDocumentData::ObjectList objectsOf(const FileReads& reads) {
    for (const Platform::Error& failure : reads.failures)
        Platform::log(QStringLiteral("A pasted or dropped file could not be read: %@"),
                      failure.message);
    // One alert, of the first: a paste of many unreadable files is no stream of alerts.
    if (!reads.failures.isEmpty())
        if (auto* controller = EditorDocumentController::shared())
            controller->presentError(reads.failures.first());
    ImageDocumentData::ObjectList objects;
    for (const Platform::Bitmap& bitmap : reads.bitmaps)
        if (auto image = PasteboardReaders::imageObjectForBitmap(bitmap, QPointF()))
            objects << image;
    return objects;
}

} // namespace

Readers PasteboardReaders::readersInOrder() {
    return {
        std::make_shared<QuorbitPboardReader>(),  std::make_shared<QuorbitDocumentPboardReader>(),
        std::make_shared<FilenamePboardReader>(), std::make_shared<FileURLPboardReader>(),
        std::make_shared<TiffPboardReader>(),     std::make_shared<TextPboardReader>(),
        std::make_shared<HTMLPasteboardReader>()};
}

void PasteboardReaders::objectsFromPasteboard(Platform::Pasteboard& pasteboard,
                                              PasteboardReaderProtocol::Completion done) {
    askFrom(std::make_shared<Readers>(readersInOrder()), 0, pasteboard, std::move(done));
}

Platform::ObjectRef PasteboardReaders::imageObjectForBitmap(const Platform::Bitmap& bitmap,
                                                            const QPointF& center) {
    if (bitmap.isNull() || bitmap.size().isEmpty())
        return nullptr;
    const auto image = AnnotationImage::fromBitmap(bitmap.image(), bitmap.size());
    if (!image)
        return nullptr;
    return GraphicFactory::imageGraphicForImage(*image, center);
}

ImageDocumentData::ObjectList
PasteboardReaders::imageObjectsForFilesInPlace(const QStringList& paths) {
    return objectsOf(readImageFiles(paths));
}

void PasteboardReaders::imageObjectsForFiles(
    const QStringList& paths, std::function<void(ImageDocumentData::ObjectList)> done) {
    bool large = false;
    for (const QString& path : paths)
        large = large || QFileInfo(path).size() > EditorDocumentController::kLargestFileReadInPlace;
    if (!large) {
        done(imageObjectsForFilesInPlace(paths));
        return;
    }
    // All on the worker, so that the objects keep the order of the files.
    Platform::DispatchQueue::global()->async([paths, done = std::move(done)] {
        FileReads reads = readImageFiles(paths);
        Platform::DispatchQueue::main()->async(
            [reads = std::move(reads), done = std::move(done)] { done(objectsOf(reads)); });
    });
}
