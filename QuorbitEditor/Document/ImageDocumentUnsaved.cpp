// The unsaved side of the image document: its file in the autosave folder, copies beside
// it, and documents made from captures and outside data.

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/ThreadPriority.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>

namespace {

// A capture's first write yields to the editor's painting: a nice value of 10 gives it about a
// tenth of a processor another thread wants, never nothing, so it lands on a busy machine too.
constexpr int kYieldingWriteNiceSteps = 10;

QString projectType() {
    return QString::fromLatin1(DocumentFileTypes::kProjectType);
}

QString projectExtension() {
    return QStringLiteral("vistproj");
}

struct Adder {
    QMutex mutex;
    ImageDocument::EditorDocumentAdder adder;
};

Adder& adderStore() {
    static Adder store;
    return store;
}

void addToEditor(const std::shared_ptr<MediaDocument>& document,
                 ImageDocument::EditorPlacement placement, bool shouldSwitch) {
    ImageDocument::EditorDocumentAdder adder;
    {
        QMutexLocker lock(&adderStore().mutex);
        adder = adderStore().adder;
    }
    if (adder)
        adder(document, placement, shouldSwitch);
}

} // namespace

bool ImageDocument::setupUnsavedDocument() {
    const QString path = AutoSaveDirectoryHelper::uniqueURLWithExtension(projectExtension());
    return !path.isEmpty() && setupUnsavedDocumentWithURL(path);
}

bool ImageDocument::setupUntouchedUnsavedDocument() {
    const QString path = AutoSaveDirectoryHelper::uniqueURLWithExtension(projectExtension());
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
        return false;
    if (!m_heldName.isEmpty())
        AutoSaveDirectoryHelper::releaseName(m_heldName);
    m_heldName = path;
    AutoSaveDirectoryHelper::holdName(path);
    setFileURL(path);
    setFileType(projectType());
    return true;
}

namespace {

// The dated names handed out whose first write has not landed: the folder does not show
// them yet, and a second capture in the same second must not take one. Main thread.
QSet<QString>& namesBeingWritten() {
    static QSet<QString> names;
    return names;
}

} // namespace

void ImageDocument::setupUnsavedDocumentInBackground(std::function<void(bool written)> done,
                                                     WriteStart when, const QDateTime& namedAfter) {
    QSet<QString>& inFlight = namesBeingWritten();
    const QString path = AutoSaveDirectoryHelper::uniqueURLWithExtension(
        projectExtension(), [&inFlight](const QString& each) { return inFlight.contains(each); },
        namedAfter);
    if (path.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    setFileURL(path);
    setFileType(projectType());
    if (changeCount() == 0)
        updateChangeCount(ChangeDone);
    inFlight.insert(path);
    m_firstWritePending = true;
    if (!m_afterFirstWrite)
        m_afterFirstWrite = std::make_shared<std::vector<std::function<void()>>>();
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    auto finished = [weak, path, done](bool written, const Platform::Error&) {
        namesBeingWritten().remove(path);
        // Those waiting for the project (the pending archive's removal) hear only of a write
        // that landed: a failed one leaves the archive the capture's only copy on disk.
        if (done)
            done(written);
    };
    if (!when) {
        writeUnsavedFileOnWriteQueue(finished, false);
        return;
    }
    // A document gone before its write was asked for has nothing left to write.
    when([weak, finished] {
        if (const auto self = std::static_pointer_cast<ImageDocument>(weak.lock()))
            self->writeUnsavedFileOnWriteQueue(finished, true);
        else
            finished(false, {});
    });
}

void ImageDocument::afterFirstWrite(std::function<void()> run) {
    if (m_firstWritePending && m_afterFirstWrite)
        m_afterFirstWrite->push_back(std::move(run));
    else
        Platform::DispatchQueue::main()->async(std::move(run));
}

void ImageDocument::unsavedFileWritten() {
    if (!m_firstWritePending)
        return;
    m_firstWritePending = false;
    const auto waiters = std::move(m_afterFirstWrite);
    if (!waiters)
        return;
    for (const auto& run : *waiters)
        run();
}

void ImageDocument::writeUnsavedFileInBackground(WriteCompletion done) {
    writeUnsavedFileOnWriteQueue(std::move(done), false);
}

void ImageDocument::writeUnsavedFileOnWriteQueue(WriteCompletion done, bool yielding) {
    const QString path = fileURL();
    if (path.isEmpty()) {
        if (done)
            done(true, {});
        return;
    }
    const quint64 generation = changeGeneration();
    Platform::Error error;
    // While the autosave folder moves, a write queued now would land in the old folder.
    const DataEncoder encoder =
        writesArePaused() ? DataEncoder() : snapshotOfType(projectType(), &error);
    if (writesArePaused())
        error = fileWriteError(Platform::posixError(EBUSY, path), path);
    if (!encoder) {
        Platform::log(QStringLiteral("Unsaved document %@ could not be written: %@"), path,
                      error.description());
        startUnsavedSaveTimer();
        if (done)
            done(false, error);
        return;
    }
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    writeQueue()->async([encoder, path, generation, weak, done, yielding] {
        Platform::Error failure;
        bool written = false;
        if (yielding) {
            // The encodes (the picture's PNG, the preview) run on a thread of their own at a
            // lower priority, and the threads it starts with it; the queue keeps its order.
            std::thread low([&] {
                Platform::lowerCurrentThreadPriority(kYieldingWriteNiceSteps);
                written = writeSnapshot(encoder, path, &failure);
            });
            low.join();
        } else {
            written = writeSnapshot(encoder, path, &failure);
        }
        if (!written && failure.isNull())
            failure = Platform::Error{
                QString::fromLatin1(Platform::kGeneralErrorDomain), kWriteErrorCode, {}, {}, {}};
        if (failure.domain == QLatin1String(Platform::kPOSIXErrorDomain))
            failure = fileWriteError(failure, path);
        Platform::DispatchQueue::main()->async([=] {
            const auto self = std::static_pointer_cast<ImageDocument>(weak.lock());
            if (!self) {
                // Nobody is left to tell, but a name handed out is free again.
                if (done)
                    done(written, failure);
                return;
            }
            if (!written) {
                // Still edited: the save timer writes it again.
                Platform::log(QStringLiteral("Unsaved document %@ could not be written: %@"), path,
                              failure.description());
                self->startUnsavedSaveTimer();
            } else {
                if (self->changeGeneration() == generation && self->fileURL() == path)
                    self->updateChangeCount(ChangeCleared);
                self->unsavedFileWritten();
            }
            if (done)
                done(written, failure);
        });
    });
}

bool ImageDocument::setupUnsavedDocumentWithFileName(const QString& name) {
    const QString path = AutoSaveDirectoryHelper::autosaveURLWithFilename(name, projectExtension());
    return !path.isEmpty() && setupUnsavedDocumentWithURL(path);
}

bool ImageDocument::setupUnsavedDocumentWithURL(const QString& path) {
    setFileURL(path);
    // The type first: the write is of the project, and the document counts as unsaved
    // (never "edited" for the platform) from its first moment.
    setFileType(projectType());
    writeUnsavedFile();
    if (QFileInfo::exists(path) && !isDocumentEditedForUnsaved())
        return true;
    // The file is not there yet: the document stays edited, so the next save writes it.
    if (changeCount() == 0)
        updateChangeCount(ChangeDone);
    return false;
}

bool ImageDocument::ensureDocumentsHaveFileType() {
    if (!fileURL().isEmpty())
        return true;
    updateChangeCount(ChangeCleared);
    setFileURL(AutoSaveDirectoryHelper::uniqueURLWithExtension(projectExtension()));
    return false;
}

void ImageDocument::duplicate() {
    const QString source = fileURL();
    if (source.isEmpty())
        return;
    const QString target = AutoSaveDirectoryHelper::urlForCopiedFile(source);
    // An untouched new document has no file yet: the copy is made of what it shows.
    if (isUnsavedDoc() && (isDocumentEditedForUnsaved() || !QFileInfo::exists(source)))
        writeUnsavedFile();
    Platform::Error error;
    if (!Platform::FileSystem::copyFile(source, target, &error)) {
        // Opening a copy that is not there would open nothing or, worse, an older file.
        Platform::log(QStringLiteral("Could not copy %@ for a duplicate: %@"), source,
                      error.description());
        return;
    }
    std::shared_ptr<ImageDocument> copy;
    if (fileType() == projectType()) {
        copy = std::make_shared<ImageDocument>();
        if (!copy->initWithContentsOfURL(target, projectType(), &error)) {
            Platform::log(QStringLiteral("Could not open the duplicate %@: %@"), target,
                          error.description());
            return;
        }
        if (copy->docData()->previouslyEditedVistrelVersion() !=
            QLatin1String(ImageDocumentData::kVistrelVersion)) {
            copy->docData()->setPreviouslyEditedVistrelVersion(
                QString::fromLatin1(ImageDocumentData::kVistrelVersion));
            copy->updateChangeCount(ChangeDone);
            copy->writeUnsavedFile();
        }
    } else {
        copy = std::make_shared<ImageDocument>();
        copy->setFileURL(target);
        copy->setFileType(fileType());
        cloneToDocument(*copy, true);
    }
    addToEditor(copy, EditorPlacement::BeforeSelected, true);
}

void ImageDocument::createAndAddDocumentFromImageRep(const Platform::Bitmap& bitmap,
                                                     bool selectDocument) {
    addDocumentToEditor(createDocumentFromImageRep(bitmap), selectDocument);
}

std::shared_ptr<ImageDocument> ImageDocument::createDocumentFromURL(const QString& path) {
    const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    if (type.isEmpty() || !Platform::TypeIdentifiers::conformsTo(
                              type, QString::fromLatin1(Platform::TypeIdentifiers::kImage)))
        return nullptr;
    Platform::Error error;
    const auto decoded = Platform::ImageCodecs::readFile(path, &error);
    if (!decoded || decoded->bitmap.isNull()) {
        Platform::log(QStringLiteral("%@ could not be read as an image: %@"), path,
                      error.description());
        return nullptr;
    }
    Platform::Bitmap bitmap = decoded->bitmap;
    const QSize pixels = bitmap.image().size();
    const QSizeF points = bitmap.size();
    const auto whole = [](double ratio) {
        return std::isfinite(ratio) && ratio == std::floor(ratio);
    };
    if (!whole(pixels.width() / points.width()) || !whole(pixels.height() / points.height()))
        bitmap = Platform::Bitmap(bitmap.image(),
                                  QSizeF(std::max(points.width(), double(pixels.width())),
                                         std::max(points.height(), double(pixels.height()))));
    const auto document = createDocumentFromImageRep(bitmap);
    document->setupUnsavedDocumentWithFileName(QFileInfo(path).completeBaseName());
    URLTagging::addTags(document->fileURL(), URLTagging::tags(path));
    return document;
}

void ImageDocument::importToLibrary() {
    const auto& bitmap = backgroundImageRep();
    std::shared_ptr<ImageDocument> copy =
        bitmap ? createDocumentFromImageRep(*bitmap) : std::make_shared<ImageDocument>();
    cloneToDocument(*copy, true);
    const QString source = fileURL();
    copy->setupUnsavedDocumentWithFileName(
        QFileInfo(source.isEmpty() ? displayName() : source).completeBaseName());
    const QString target = copy->fileURL();
    if (target.isEmpty()) {
        Platform::log(QStringLiteral("%@ could not be imported into the library: the autosave "
                                     "folder gave no name"),
                      displayName());
        return;
    }
    if (!source.isEmpty())
        CaptureMetadata::fromFile(source)->writeMetadataToURL(target);
    URLTagging::addTags(target, URLTagging::tags(source));
    addToEditor(copy, EditorPlacement::BeforeSelected, true);
    Platform::DispatchQueue::main()->async([target] {
        if (const auto reveal = ImageDocument::editorHooks().revealDocsInLibrary)
            reveal({target}, true);
    });
}

void ImageDocument::setEditorDocumentAdder(EditorDocumentAdder adder) {
    QMutexLocker lock(&adderStore().mutex);
    adderStore().adder = std::move(adder);
}

std::shared_ptr<ImageDocument>
ImageDocument::documentForCaptureInfo(const VistrelImageCapture& capture) {
    auto document = std::make_shared<ImageDocument>();
    document->readFromCaptureInfo(capture);
    return document;
}

void ImageDocument::readFromCaptureInfo(const VistrelImageCapture& capture) {
    std::optional<Platform::Bitmap> background;
    QByteArray png;
    const std::optional<Platform::Bitmap> bitmap = capture.capture();
    if (bitmap && !bitmap->isNull()) {
        const QImage& image = bitmap->image();
        const bool eightBit = image.format() == QImage::Format_RGB32 ||
                              image.format() == QImage::Format_ARGB32 ||
                              image.format() == QImage::Format_ARGB32_Premultiplied;
        if (eightBit && Platform::ImageCodecs::isOpaque(image)) {
            // An opaque 8-bit picture is what its PNG holds, pixel for pixel: the file's
            // bytes are left to the first write, off the main thread.
            background = *bitmap;
        } else {
            // Through PNG and back, so the picture is what a saved file holds.
            png = Platform::ImageCodecs::write(*bitmap, Platform::BitmapFileType::PNG);
            if (const auto decoded = Platform::ImageCodecs::read(png))
                background = Platform::Bitmap(decoded->bitmap.image(), bitmap->size());
        }
    }
    if (background) {
        setBackgroundImageRep(background);
        // Those bytes are the background's file data: the first save does not encode it again.
        if (!png.isEmpty())
            docData()->cacheBitmapPNG(png, background->image().cacheKey());
        setCanvasSize(background->size());
    } else {
        setCanvasSize(capture.frameRect().size());
    }
    // The regions of a multi-region capture and the pointer arrive as pieces placed on the
    // canvas (lower-left origins, y up): each becomes an image object the user can move,
    // and, as a copy, one of the objects the capture began with.
    for (const CaptureChunkRef& chunk : capture.captureImages()) {
        if (!chunk)
            continue;
        const Platform::Bitmap piece = chunk->image();
        const auto image = AnnotationImage::fromBitmap(piece.image(), piece.size());
        if (!image)
            continue;
        const QSizeF size = piece.size();
        const QPointF centre = chunk->origin() + QPointF(size.width() / 2, size.height() / 2);
        addIgnoredObject(GraphicFactory::imageGraphicForImage(*image, centre));
    }
    // An archive without a scale (or a nonsensical one) is a capture of one pixel per point.
    docData()->setScale(capture.effectiveScale());
    updateChangeCount(ChangeDone);
}

bool ImageDocument::createAndAddDocumentFromData(const QByteArray& data, const QString& type,
                                                 bool selectDocument) {
    auto document = std::make_shared<ImageDocument>();
    if (!document->readFromData(data, type, nullptr))
        return false;
    addDocumentToEditor(document, selectDocument);
    return true;
}

void ImageDocument::addDocumentToEditor(const std::shared_ptr<ImageDocument>& document,
                                        bool shouldSwitch) {
    if (!document)
        return;
    document->setupUnsavedDocument();
    addToEditor(document, EditorPlacement::Top, shouldSwitch);
}
