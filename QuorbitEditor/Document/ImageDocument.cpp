#include "QuorbitEditor/Document/ImageDocument.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/DocumentCanvasListener.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditJournal.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStringList>

#include <future>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

bool isProjectType(const QString& type) {
    return type == QLatin1String(DocumentFileTypes::kProjectType);
}

// The image types an opened file may have besides the project.
bool isOpenableImageType(const QString& type) {
    static const QStringList types{
        QString::fromLatin1(DocumentFileTypes::kPNGType),
        QString::fromLatin1(DocumentFileTypes::kJPEGType),
        QString::fromLatin1(DocumentFileTypes::kJPEG2000Type),
        QString::fromLatin1(DocumentFileTypes::kTIFFType),
        QString::fromLatin1(DocumentFileTypes::kBMPType),
        QString::fromLatin1(DocumentFileTypes::kGIFType),
        QStringLiteral("public.heic"),
        QStringLiteral("public.heif"),
    };
    return types.contains(type);
}

bool failRead(Platform::Error* error) {
    return Platform::fail(error, key(Platform::kGeneralErrorDomain), ImageDocument::kReadErrorCode,
                          localized("The file could not be opened."),
                          localized(ImageDocument::kCorruptedDocumentText));
}

void setWriteError(Platform::Error* error) {
    // The platform's error of this code carries no user information; its description is
    // the generic one.
    Platform::fail(error, key(Platform::kGeneralErrorDomain), ImageDocument::kWriteErrorCode,
                   QStringLiteral("The operation couldn\u2019t be completed. (Cocoa error -4.)"));
}

using Platform::isList;
using Platform::isMap;
using Platform::listItems;
using Platform::mapItems;

// A new data object with the picture and canvas of `data`, and no objects yet.
std::shared_ptr<ImageDocumentData> dataWithCanvasOf(const ImageDocumentData& data) {
    auto copy = std::make_shared<ImageDocumentData>();
    // Only the PNG of a background that was let go: the snapshot decodes off the main thread.
    copy->setBackgroundLike(data);
    copy->setBackgroundPosition(data.backgroundPosition());
    copy->setBackgroundSize(data.backgroundSize());
    copy->setCanvasSize(data.canvasSize());
    copy->setBackgroundColor(data.backgroundColor());
    copy->setShadow(data.shadow());
    copy->setScale(data.scale());
    return copy;
}

ImageDocumentData::ObjectList copiedObjects(const ImageDocumentData::ObjectList& list) {
    ImageDocumentData::ObjectList copies;
    copies.reserve(list.size());
    for (const auto& object : list) {
        if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object)) {
            auto copy = shape->copy();
            copy->setGuid(shape->guid());
            copies.append(copy);
        } else {
            copies.append(object);
        }
    }
    return copies;
}

QSet<QString> documentArchiveClasses() {
    QSet<QString> classes = ImageDocumentData::projectFileClasses();
    classes.insert(QStringLiteral("ImageDocument"));
    return classes;
}

// Entries of classes allowed but not built yet are kept as placeholders. Opened, a class
// outside the set refuses the whole file, wherever in the archive it stands; a preview is
// read from whatever the file holds.
enum class ClassCheck { WholeArchive, ObjectsRead };

std::optional<QVariant> unarchive(const QByteArray& data, const QSet<QString>& allowed,
                                  Platform::Error* error,
                                  ClassCheck check = ClassCheck::WholeArchive) {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = allowed;
    options.placeholdersForUnknownClasses = true;
    options.preservesMutability = true;
    options.refusesClassesOutsideAllowed = check == ClassCheck::WholeArchive;
    return Platform::KeyedUnarchiver::unarchivedObject(data, options, error);
}

bool isAutosavedVistProj(const QString& path) {
    const QString folder = MediaDocument::autosaveFolder();
    if (folder.isEmpty() || QFileInfo(path).suffix() != QLatin1String("vistproj"))
        return false;
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !parent.isEmpty() && parent == QFileInfo(folder).canonicalFilePath();
}

} // namespace

const QSet<QString>& ImageDocument::fontKeys() {
    static const QSet<QString> keys{QStringLiteral("fontSize"),
                                    QStringLiteral("fontName"),
                                    QStringLiteral("fontColor"),
                                    QStringLiteral("fontShadow"),
                                    QStringLiteral("fontStrokeColor"),
                                    QStringLiteral("fontStrokeWidth"),
                                    QStringLiteral("horizontalTextAlignment")};
    return keys;
}

ImageDocument::ImageDocument() : m_data(std::make_shared<ImageDocumentData>()) {
    resetToEmptyDoc();
    m_data->setStepToolNextInc(localized("1"));
    m_data->setStepToolNextIncNumber(localized("1"));
    m_data->setStepToolNextIncLower(localized("a"));
    m_data->setStepToolNextIncUpper(localized("A"));
}

ImageDocument::~ImageDocument() {
    if (!m_heldName.isEmpty())
        AutoSaveDirectoryHelper::releaseName(m_heldName);
    releaseAutosaveElsewhereLocation();
    teardown();
}

bool ImageDocument::isKindOfClass(const QString& name) const {
    return name == QLatin1String("ImageDocument") || MediaDocument::isKindOfClass(name);
}

void ImageDocument::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QStringLiteral("ImageDocument");
    archiveClass.classes = {QStringLiteral("ImageDocument"), QStringLiteral("MediaDocument"),
                            QStringLiteral("NSDocument"), QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<ImageDocument>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<ImageDocument&>(object).initWithCoder(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const ImageDocument&>(object).encodeWithCoder(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

void ImageDocument::resetToEmptyDoc() {
    m_saveOptions = {};
    teardown();
    m_data->resetToEmptyDoc();
    setThumbnail({});
}

void ImageDocument::teardown() {
    for (const auto& object : m_data->graphics())
        stopObservingObject(object);
    m_data->setGraphics({});
    m_guidMap.clear();
}

const std::optional<Platform::Bitmap>& ImageDocument::backgroundImageRep() const {
    return m_data->backgroundImageRep();
}

void ImageDocument::setBackgroundImageRep(const std::optional<Platform::Bitmap>& bitmap) {
    m_data->setBackgroundImageRep(bitmap);
    if (bitmap)
        m_data->setBackgroundSize(bitmap->size());
}

void ImageDocument::setCanvasSize(const QSizeF& size) {
    changeValueForKey(QStringLiteral("canvasSize"), [&] { m_data->setCanvasSize(size); });
}

const Platform::PropertyTable& ImageDocument::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(MediaDocument::propertyTable())
            .add<QSizeF>(
                QStringLiteral("canvasSize"),
                [](const Platform::Object& o) {
                    return QVariant(static_cast<const ImageDocument&>(o).canvasSize());
                },
                [](Platform::Object& o, const QVariant& v) {
                    static_cast<ImageDocument&>(o).setCanvasSize(v.toSizeF());
                })
            .setNotifiesItself(QStringLiteral("canvasSize"))
            .addReadOnly(QStringLiteral("canvasSizeAsString"), &ImageDocument::canvasSizeAsString)
            .addDependency(QStringLiteral("canvasSizeAsString"), {QStringLiteral("canvasSize")})
            .addReadOnly(QStringLiteral("trayBadgeString"), &MediaDocument::trayBadgeString);
    return table;
}

void ImageDocument::setShouldAutoZoomToFit(bool value) {
    if (isUnsavedDoc() && value != m_data->shouldAutoZoomToFit())
        updateChangeCount(ChangeDone);
    m_data->setShouldAutoZoomToFit(value);
}

// Reading.

bool ImageDocument::readFromData(const QByteArray& data, const QString& type,
                                 Platform::Error* error) {
    bool ok = false;
    if (isProjectType(type)) {
        Platform::Error cause;
        ok = readProjectData(data, &cause);
        // The alert keeps its fixed texts; what refused the file goes to the log.
        if (!ok)
            Platform::log(QStringLiteral("The project %@ was refused: %@"),
                          fileURL().isEmpty() ? QStringLiteral("data") : fileURL(),
                          cause.message.isEmpty() ? QStringLiteral("no reason given")
                                                  : cause.message);
    } else if (isOpenableImageType(type)) {
        ok = readImageData(data);
    }
    if (!ok)
        failRead(error);
    if (!fileURL().isEmpty()) {
        const QString fileType =
            Platform::TypeIdentifiers::typeForExtension(QFileInfo(fileURL()).suffix());
        if (!fileType.isEmpty())
            setFileType(fileType);
    }
    return ok;
}

qint64 ImageDocument::largestFileOfType(const QString& type) {
    return isProjectType(type) || type == QLatin1String(kLegacyProjectType)
               ? Platform::Limits::kMaxPropertyListBytes
               : Platform::Limits::kMaxImageFileBytes;
}

bool ImageDocument::readFromURL(const QString& path, const QString& type, Platform::Error* error) {
    if (!MediaDocument::readFromURL(path, type, error))
        return false;
    notifyUserIfInViewingMode();
    return true;
}

bool ImageDocument::initWithContentsRead(const QString& path, const QString& type,
                                         const QByteArray& contents, Platform::Error* error) {
    setFileURL(path);
    setFileType(type);
    if (!readFromData(contents, type, error))
        return false;
    notifyUserIfInViewingMode();
    updateChangeCount(ChangeCleared);
    return true;
}

void ImageDocument::notifyUserIfInViewingMode() {
    if (!isInViewingMode() || !fileTypeIsReadOnly())
        return;
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    Platform::DispatchQueue::main()->async([weak] {
        if (const auto self = std::static_pointer_cast<ImageDocument>(weak.lock()))
            self->showReadOnlyFileAlert();
    });
}

void ImageDocument::showReadOnlyFileAlert() {
    Platform::Alert alert;
    alert.messageText = localized("This file is view only.");
    alert.informativeText = localized("Vistrel is unable to edit this file. To edit this image, "
                                      "please use Save As to create a new file.");
    alert.buttons = {localized("OK"), localized("Cancel"), localized("Save As...")};
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    alert.beginSheet(nullptr, [weak](int response, bool) {
        if (const auto self = std::static_pointer_cast<ImageDocument>(weak.lock()))
            self->readOnlyAlertEndedWithCode(response);
    });
}

void ImageDocument::readOnlyAlertEndedWithCode(int response) {
    if (response != Platform::Alert::kThirdButtonReturn)
        return;
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    Platform::DispatchQueue::main()->async([weak] {
        if (const auto self = std::static_pointer_cast<ImageDocument>(weak.lock()))
            self->saveDocumentAs();
    });
}

bool ImageDocument::readProjectData(const QByteArray& data, Platform::Error* error) {
    resetToEmptyDoc();
    const QSet<QString> allowed = ImageDocumentData::projectFileClasses();
    const auto root = unarchive(data, allowed, error);
    if (!root)
        return false;
    const auto refuse = [error](const QString& why) {
        return Platform::fail(error, QString::fromLatin1(Platform::KeyedUnarchiver::kErrorDomain),
                              Platform::KeyedUnarchiver::WrongKind, why);
    };
    if (!isMap(*root))
        return refuse(QStringLiteral("The archive's root object is not a dictionary"));
    const QVariantMap dictionary = mapItems(*root);
    const QVariant version = dictionary.value(QStringLiteral("version"));
    bool isNumber = true;
    // Compared in single precision, as the version was always written.
    const float fileVersion = version.isValid() ? float(version.toDouble(&isNumber)) : 0.0f;
    if (!isNumber)
        return refuse(QStringLiteral("The value for the key \"version\" is not a number"));
    if (!(fileVersion <= float(ImageDocumentData::kDocumentVersion)))
        return refuse(QStringLiteral("The value for the key \"version\" is %1, newer than %2")
                          .arg(version.toDouble())
                          .arg(ImageDocumentData::kDocumentVersion));
    return loadFromDictionary(dictionary, error);
}

bool ImageDocument::readImageData(const QByteArray& data) {
    resetToEmptyDoc();
    const auto decoded = Platform::ImageCodecs::read(data);
    if (!decoded || decoded->bitmap.isNull())
        return false;
    // An opened image file is always one pixel per point.
    const QImage image = decoded->bitmap.image();
    setBackgroundImageRep(Platform::Bitmap(image, QSizeF(image.size())));
    m_data->setCanvasSize(QSizeF(image.size()));
    return true;
}

bool ImageDocument::loadFromDictionary(const QVariantMap& dictionary, Platform::Error* error) {
    if (!m_data->loadFromDictionary(dictionary, error))
        return false;
    startObservingAllDataGraphics();
    return true;
}

// Writing.

std::shared_ptr<ImageDocumentData> ImageDocument::snapshotData(QVariantMap& dictionary) const {
    dictionary = m_data->dictionaryRepDeferringBitmap();
    // The renderer draws the snapshot's own copies, the ones the dictionary holds.
    auto snapshot = dataWithCanvasOf(*m_data);
    snapshot->setGraphics(
        ImageDocumentData::objectsOf(dictionary.value(QStringLiteral("graphics"))));
    snapshot->setFlattenedGraphics(
        ImageDocumentData::objectsOf(dictionary.value(QStringLiteral("flatGraphics"))));
    return snapshot;
}

Platform::Document::DataEncoder ImageDocument::snapshotOfType(const QString& type,
                                                              Platform::Error* error) {
    QVariantMap dictionary;
    const auto snapshot = snapshotData(dictionary);
    const bool journal = type == QLatin1String(EditJournal::kSnapshotType);
    if (isProjectType(type) || type == QLatin1String(kLegacyProjectType) || journal) {
        std::weak_ptr<const ImageDocumentData> live = m_data;
        // The preview follows the user's downsampling choice, as exported images do.
        const bool downsamplePreview = shouldDownsample();
        return [dictionary, snapshot, live, downsamplePreview,
                journal](Platform::Error* encodeError) mutable {
            // The background's PNG, when the document had none cached, is encoded beside
            // the preview and kept for the next save.
            std::future<QByteArray> background;
            const auto& bitmap = snapshot->backgroundImageRep();
            const QString imageKey = QStringLiteral("imageRepData");
            if (bitmap && !dictionary.contains(imageKey))
                background = std::async(std::launch::async, [image = *bitmap] {
                    return Platform::ImageCodecs::write(image, Platform::BitmapFileType::PNG);
                });
            // A journal is the state alone: the whole write after it renders the preview.
            if (!journal) {
                const auto renderer =
                    ImageDocumentRenderer::pixelRenderForDocumentData(snapshot, downsamplePreview);
                const QByteArray preview = renderer->renderPNGData();
                if (!preview.isEmpty())
                    dictionary.insert(QStringLiteral("previewImageData"), preview);
            }
            if (background.valid()) {
                const QByteArray png = background.get();
                if (png.isEmpty()) {
                    setWriteError(encodeError);
                    return QByteArray();
                }
                dictionary.insert(imageKey, png);
                const qint64 cacheKey = bitmap->image().cacheKey();
                Platform::DispatchQueue::main()->async([live, png, cacheKey] {
                    if (const auto data = live.lock())
                        data->cacheBitmapPNG(png, cacheKey);
                });
            }
            const QByteArray data = ImageDocumentData::archivedDictionary(dictionary);
            if (data.isEmpty())
                setWriteError(encodeError);
            return data;
        };
    }
    const bool downsample = shouldDownsample();
    if (type == QLatin1String(kPDFType)) {
        const QString name = QFileInfo(displayName()).completeBaseName();
        return [snapshot, downsample, name](Platform::Error* encodeError) {
            const QByteArray data = pdfDataOfDocumentData(snapshot, downsample, name);
            if (data.isEmpty())
                setWriteError(encodeError);
            return data;
        };
    }
    if (!Platform::TypeIdentifiers::conformsTo(type, key(Platform::TypeIdentifiers::kImage))) {
        setWriteError(error);
        return {};
    }
    const QVariantMap options = m_saveOptions;
    return [type, options, snapshot, downsample](Platform::Error* encodeError) {
        const auto renderer =
            ImageDocumentRenderer::pixelRenderForDocumentData(snapshot, downsample);
        const QByteArray data = renderer->renderDataForType(type, options);
        if (data.isEmpty())
            setWriteError(encodeError);
        return data;
    };
}

// The document archive.

void ImageDocument::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    coder.encodeFloat(kEditorDocumentVersion, QStringLiteral("editorDocumentVersion"));
    coder.encodeObject(QVariant::fromValue(Platform::MutableDictionary{m_data->dictionaryRep()}),
                       QStringLiteral("documentDataObject"));
    coder.encodeObject(m_data->stepToolNextInc(), QStringLiteral("stepIncNext"));
    coder.encodeObject(m_data->stepToolNextIncNumber(), QStringLiteral("stepIncNextNumber"));
    coder.encodeObject(m_data->stepToolNextIncLower(), QStringLiteral("stepIncNextLower"));
    coder.encodeObject(m_data->stepToolNextIncUpper(), QStringLiteral("stepIncNextUpper"));
}

bool ImageDocument::initWithCoder(Platform::KeyedUnarchiver& coder) {
    const float version = coder.decodeFloat(QStringLiteral("editorDocumentVersion"));
    if (coder.containsValueForKey(QStringLiteral("documentDataObject"))) {
        const QVariant dictionary = coder.decodeObject(QStringLiteral("documentDataObject"));
        if (!isMap(dictionary)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("The document's data is not a dictionary"));
            return false;
        }
        Platform::Error error;
        if (!loadFromDictionary(mapItems(dictionary), &error)) {
            coder.failWithError(error);
            return false;
        }
        return true;
    }
    // The older form, without the data's dictionary.
    std::optional<Platform::Bitmap> bitmap;
    if (coder.containsValueForKey(QStringLiteral("dataBackgroundImageRep"))) {
        if (const auto decoded = Platform::ImageCodecs::read(
                coder.decodeData(QStringLiteral("dataBackgroundImageRep"))))
            bitmap = decoded->bitmap;
    } else if (version < 1.1f) {
        const QVariant rep = coder.decodeObject(QStringLiteral("backgroundImageRep"));
        if (rep.metaType() == QMetaType::fromType<Platform::Bitmap>())
            bitmap = rep.value<Platform::Bitmap>();
    }
    setBackgroundImageRep(bitmap);
    const auto sizeFor = [&](const char* name) {
        return Platform::BraceStrings::toSize(coder.decodeString(key(name))).value_or(QSizeF(0, 0));
    };
    m_data->setCanvasSize(sizeFor("canvasSize"));
    m_data->setBackgroundPosition(
        Platform::BraceStrings::toPoint(coder.decodeString(QStringLiteral("backgroundPosition")))
            .value_or(QPointF()));
    m_data->setFlattenedGraphics(
        ImageDocumentData::objectsOf(coder.decodeObject(QStringLiteral("flatGraphics"))));
    setObjects(ImageDocumentData::objectsOf(coder.decodeObject(QStringLiteral("graphics"))));
    m_data->setBackgroundSize(sizeFor("bgSize"));
    if (version >= kEditorDocumentVersion) {
        m_data->setStepToolNextInc(coder.decodeString(QStringLiteral("stepIncNext")));
        m_data->setStepToolNextIncNumber(coder.decodeString(QStringLiteral("stepIncNextNumber")));
        m_data->setStepToolNextIncLower(coder.decodeString(QStringLiteral("stepIncNextLower")));
        m_data->setStepToolNextIncUpper(coder.decodeString(QStringLiteral("stepIncNextUpper")));
    }
    return !coder.hasFailed();
}

QByteArray ImageDocument::documentArchive(Platform::Error* error) const {
    auto self = std::const_pointer_cast<Platform::Object>(shared_from_this());
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(self), error);
}

std::shared_ptr<ImageDocument> ImageDocument::documentFromArchive(const QByteArray& data,
                                                                  Platform::Error* error) {
    const QSet<QString> allowed = documentArchiveClasses();
    std::shared_ptr<ImageDocument> document;
    Platform::Error cause;
    if (const auto root = unarchive(data, allowed, &cause))
        document = Platform::objectFromVariantAs<ImageDocument>(*root);
    if (!document) {
        Platform::log(QStringLiteral("The document archive was refused: %@"),
                      cause.message.isEmpty() ? QStringLiteral("its root is no document")
                                              : cause.message);
        failRead(error);
    }
    return document;
}

// Previews.

std::optional<QByteArray> ImageDocument::previewDataForDocument(const QString& path) {
    const auto data =
        Platform::FileSystem::readRegularFile(path, Platform::Limits::kMaxPropertyListBytes);
    if (!data)
        return std::nullopt;
    const auto root =
        unarchive(*data, ImageDocumentData::projectFileClasses(), nullptr, ClassCheck::ObjectsRead);
    if (!root || !isMap(*root))
        return std::nullopt;
    const QVariant preview = mapItems(*root).value(QStringLiteral("previewImageData"));
    if (preview.metaType().id() != QMetaType::QByteArray || preview.toByteArray().isEmpty())
        return std::nullopt;
    return preview.toByteArray();
}

QByteArray ImageDocument::exportDataForVistprojAtUrl(const QString& path, const QString& type) {
    const auto preview = previewDataForDocument(path);
    if (!preview)
        return {};
    if (type == QLatin1String(DocumentFileTypes::kPNGType))
        return *preview;
    const auto decoded = Platform::ImageCodecs::read(*preview);
    if (!decoded)
        return {};
    return Platform::ImageCodecs::write(decoded->bitmap,
                                        DocumentFileTypes::fileTypeFromUTType(type));
}

// Changes, names and the tray.

void ImageDocument::updateChangeCount(ChangeType change) {
    if (const auto canvas = controller(); canvas && canvas->selectionModified()) {
        canvas->setSelectionModified(false);
        return;
    }
    MediaDocument::updateChangeCount(change);
    if (change != ChangeCleared)
        startUnsavedSaveTimer();
    else
        // The file holds what the person chose; edits autosaved beside it are not offered again.
        AutosavedEdits::remove(*this);
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    Platform::DispatchQueue::main()->async([weak] {
        const auto self = std::static_pointer_cast<ImageDocument>(weak.lock());
        if (!self)
            return;
        self->setEditedState(self->isDocumentEdited());
        // The first write of a new document: its name is its file's now, and the window
        // showing it says so.
        if (!self->m_heldName.isEmpty() && QFileInfo::exists(self->m_heldName)) {
            AutoSaveDirectoryHelper::releaseName(self->m_heldName);
            self->m_heldName.clear();
            if (const auto update = editorHooks().updateEditorWindowTitle)
                update(*self);
        }
    });
}

QString ImageDocument::canvasSizeAsString() const {
    const QSizeF size = m_data->canvasSize();
    QString text = Platform::format(localized("%d x %d"), int(size.width()), int(size.height()));
    if (m_data->scale() > 1.0)
        text += Platform::format(localized(" @%dx"), int(m_data->scale()));
    return text;
}

QString ImageDocument::trayBadgeStringForFileURL(const QString& path) const {
    if (path.isEmpty() || isAutosavedVistProj(path))
        return {};
    return QFileInfo(path).suffix();
}

std::unique_ptr<QMenu> ImageDocument::trayMenu() const {
    auto menu = std::make_unique<QMenu>();
    QAction* duplicate = menu->addAction(localized("Duplicate"));
    duplicate->setData(QStringLiteral("duplicateDocument"));
    return menu;
}

QString ImageDocument::sharingUTIType() const {
    const QString type =
        fileURL().isEmpty()
            ? QString()
            : Platform::TypeIdentifiers::typeForExtension(QFileInfo(fileURL()).suffix());
    if (type.isEmpty() || isProjectType(type))
        return DocumentFileTypes::defaultPasteDragUTType();
    return type;
}

bool ImageDocument::wasEditedByNewerVersion() const {
    const QString version = m_data->previouslyEditedVistrelVersion();
    return !version.isEmpty() && VersionCompare::majorVersionIsGreaterThan(
                                     version, key(ImageDocumentData::kVistrelVersion));
}

bool ImageDocument::isUnsavedDoc() const {
    return isProjectType(fileType()) && isInAutosaveFolder();
}

bool ImageDocument::writeUnsavedFile(Platform::Error* error) {
    if (fileURL().isEmpty())
        return true;
    const QString path = fileURL();
    const quint64 changesWritten = changeGeneration();
    Platform::Error failure;
    const DataEncoder encoder =
        snapshotOfType(QString::fromLatin1(DocumentFileTypes::kProjectType), &failure);
    if (!encoder || !writeSnapshotInOrder(encoder, path, &failure)) {
        Platform::log(QStringLiteral("Unsaved document %@ could not be written: %@"), path,
                      failure.description());
        // The edits are only in memory: have the save timer try again.
        startUnsavedSaveTimer();
        if (error)
            *error = failure;
        return false;
    }
    // A count back at the same value after an undo and a new change is not the same state.
    if (changeGeneration() == changesWritten)
        updateChangeCount(ChangeCleared);
    unsavedFileWritten();
    return true;
}

void ImageDocument::thumbnailTimerFire() {
    auto snapshot = dataWithCanvasOf(*m_data);
    snapshot->setGraphics(copiedObjects(m_data->graphics()));
    snapshot->setFlattenedGraphics(copiedObjects(m_data->flattenedGraphics()));
    std::weak_ptr<Platform::Object> weak = weak_from_this();
    Platform::DispatchQueue::global()->async([weak, snapshot] {
        const auto renderer = ImageDocumentRenderer::pointsRenderForDocumentData(snapshot);
        const Platform::Bitmap bitmap = renderer->thumbnailWithSize(QSizeF(133, 80));
        // Drawn at its point size, whatever the pixels per point.
        QImage picture = bitmap.image();
        if (!picture.isNull() && bitmap.size().width() > 0)
            picture.setDevicePixelRatio(picture.width() / bitmap.size().width());
        Platform::DispatchQueue::main()->async([weak, picture] {
            if (const auto self = std::static_pointer_cast<ImageDocument>(weak.lock())) {
                self->setThumbnail(picture);
                if (const auto refreshed = editorHooks().thumbnailRefreshed)
                    refreshed(*self);
            }
        });
    });
}

// Copies.

std::shared_ptr<ImageDocument> ImageDocument::copy() const {
    auto document = std::make_shared<ImageDocument>();
    cloneToDocument(*document, true);
    return document;
}

void ImageDocument::cloneToDocument(ImageDocument& target, bool copyObjects) const {
    target.setObjects(copyObjects ? copiedObjects(objects()) : objects());
    target.setFlattenedObjects(copyObjects ? copiedObjects(flattenedObjects())
                                           : flattenedObjects());
    target.m_data->setCanvasSize(m_data->canvasSize());
    target.m_data->setBackgroundImageRep(m_data->backgroundImageRep());
    target.m_data->setBackgroundPosition(m_data->backgroundPosition());
    target.m_data->setBackgroundSize(m_data->backgroundSize());
    target.m_data->setShadow(m_data->shadow());
    target.m_data->setBackgroundColor(m_data->backgroundColor());
    target.m_data->setStepToolNextInc(m_data->stepToolNextInc());
    target.m_data->setStepToolNextIncNumber(m_data->stepToolNextIncNumber());
    target.m_data->setStepToolNextIncLower(m_data->stepToolNextIncLower());
    target.m_data->setStepToolNextIncUpper(m_data->stepToolNextIncUpper());
    target.m_data->setScale(m_data->scale());
}

std::shared_ptr<ImageDocument>
ImageDocument::createDocumentFromImageRep(const Platform::Bitmap& bitmap) {
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(bitmap);
    document->setCanvasSize(document->m_data->backgroundSize());
    document->updateChangeCount(ChangeDone);
    return document;
}

QString ImageDocument::description() const {
    const QSizeF canvas = m_data->canvasSize();
    const QSizeF background = m_data->backgroundSize();
    QStringList lines{
        Platform::format("ImageDocument %@", fileURL()),
        Platform::format("canvas: %@", Platform::BraceStrings::fromRect(QRectF(QPointF(), canvas))),
        Platform::format("background size: %@", Platform::BraceStrings::fromSize(background)),
        Platform::format("background colour: %@", QVariant::fromValue(m_data->backgroundColor())),
    };
    for (const auto& object : objects())
        lines.append(Platform::format("object: %@", Platform::toVariant(object)));
    for (const auto& object : flattenedObjects())
        lines.append(Platform::format("flattened: %@", Platform::toVariant(object)));
    return lines.join(QLatin1Char('\r'));
}
