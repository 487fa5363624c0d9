#include "QuorbitEditor/Document/PasteboardManager.h"

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Pasteboard.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SubDocPasteboardProvider.h"
#include "QuorbitEditor/Document/WholeDocPasteboardProvider.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"

namespace {

PasteboardManager::CopiedNoticeHandler& copiedNoticeHandler() {
    static PasteboardManager::CopiedNoticeHandler handler;
    return handler;
}

// Declares the types with the provider as owner and gives each its data at once, in order.
template <typename Provider>
void declareAndProvide(Platform::Pasteboard& pasteboard, const QStringList& types,
                       const std::shared_ptr<Provider>& provider) {
    pasteboard.declareTypes(types, provider);
    for (const QString& type : types)
        provider->provideDataForType(pasteboard, type);
}

} // namespace

PasteboardManager& PasteboardManager::sharedPasteboardManager() {
    static PasteboardManager manager; // made once, under the language's own lock
    return manager;
}

QString PasteboardManager::documentType() {
    return Platform::Pasteboard::mimeType(QLatin1String(ImageDocument::kDocumentPasteboardType));
}

QString PasteboardManager::objectsType() {
    return Platform::Pasteboard::mimeType(QLatin1String(Constants::KRVQuorbitPboardType));
}

QString PasteboardManager::pasteDragType() {
    return Platform::Pasteboard::mimeType(DocumentFileTypes::defaultPasteDragUTType());
}

std::shared_ptr<WholeDocPasteboardProvider>
PasteboardManager::registerDocument(const std::shared_ptr<MediaDocument>& document,
                                    Platform::Pasteboard& pasteboard, const QString& movieFile) {
    auto provider = WholeDocPasteboardProvider::providerForDocument(document);
    if (!std::dynamic_pointer_cast<ImageDocument>(document)) {
        // A video goes as its file.
        const QString fileNames = QLatin1String(Platform::Pasteboard::kUrlList);
        pasteboard.declareTypes({fileNames}, provider);
        pasteboard.setData(Platform::Pasteboard::encodeUrlList({QUrl::fromLocalFile(
                               movieFile.isEmpty() ? document->fileURL() : movieFile)}),
                           fileNames);
    } else {
        declareAndProvide(pasteboard, {documentType(), pasteDragType()}, provider);
    }
    keepOwner(pasteboard, provider);
    displayCopiedNotification();
    return provider;
}

std::shared_ptr<SubDocPasteboardProvider> PasteboardManager::registerSelection(
    const ObjectList& selection, const std::shared_ptr<ImageDocument>& document,
    Platform::Pasteboard& pasteboard, std::optional<bool> shiftHeld) {
    const bool downsample = shiftHeld ? VistrelHelpers::userDesiresDownsampling(*shiftHeld)
                                      : VistrelHelpers::userDesiresDownsampling();
    auto provider = SubDocPasteboardProvider::providerForDocument(document, selection, downsample);
    declareAndProvide(pasteboard, {documentType(), pasteDragType()}, provider);
    keepOwner(pasteboard, provider);
    return provider;
}

void PasteboardManager::keepOwner(Platform::Pasteboard& pasteboard,
                                  const std::shared_ptr<Platform::PasteboardOwner>& owner) {
    // The previous copy's provider goes: its pasteboard has a new owner now.
    m_owners.insert(&pasteboard, owner);
}

void PasteboardManager::registerPasteboardTypes(
    const std::shared_ptr<WholeDocPasteboardProvider>& provider, Platform::Pasteboard& pasteboard) {
    bool anImage = false;
    for (const auto& document : provider->docs())
        anImage = anImage || std::dynamic_pointer_cast<ImageDocument>(document) != nullptr;
    if (!anImage)
        return;
    QStringList types = pasteboard.types();
    for (const QString& type : {QString::fromLatin1(Platform::Pasteboard::kTiff), documentType()})
        if (!types.contains(type))
            types << type;
    // Declaring again keeps what was given already: the file names the tray set.
    QHash<QString, QByteArray> given;
    for (const QString& type : pasteboard.types())
        if (const auto data = pasteboard.data(type))
            given.insert(type, *data);
    pasteboard.declareTypes(types, provider);
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        pasteboard.setData(it.value(), it.key());
}

std::shared_ptr<WholeDocPasteboardProvider>
PasteboardManager::registerCaptureInfo(const VistrelImageCapture& capture,
                                       Platform::Pasteboard* pasteboard) {
    const auto document = ImageDocument::documentForCaptureInfo(capture);
    if (!document)
        return nullptr;
    return registerDocument(document, pasteboard ? *pasteboard : Platform::Pasteboard::general());
}

bool PasteboardManager::supportsType(const QString& extension) {
    return readableUTIs().contains(StringAdditions::stringUTTypeFromExtension(extension));
}

void PasteboardManager::displayCopiedNotification() {
    const QString title = Platform::tr(QString(), QStringLiteral("Capture Copied"));
    const QString message =
        Platform::tr(QString(), QStringLiteral("Your content is ready to be pasted."));
    if (copiedNoticeHandler())
        copiedNoticeHandler()(title, message);
}

void PasteboardManager::setCopiedNoticeHandler(CopiedNoticeHandler handler) {
    copiedNoticeHandler() = std::move(handler);
}

QStringList PasteboardManager::readableUTIs() {
    QStringList list{QLatin1String(DocumentFileTypes::kBMPType),
                     QLatin1String(DocumentFileTypes::kJPEGType),
                     QLatin1String(DocumentFileTypes::kJPEG2000Type),
                     QLatin1String(DocumentFileTypes::kPNGType),
                     QLatin1String(DocumentFileTypes::kTIFFType),
                     QLatin1String(DocumentFileTypes::kGIFType),
                     QLatin1String(DocumentFileTypes::kProjectType),
                     QLatin1String(DocumentFileTypes::kMPEG4Type),
                     QLatin1String(DocumentFileTypes::kQuickTimeType)};
    if (VistrelHelpers::runningHighSierraOrLater())
        list << QStringLiteral("public.heif") << QStringLiteral("public.heic");
    return list;
}

QStringList PasteboardManager::writableUTIs() {
    return {QLatin1String(DocumentFileTypes::kPNGType), QLatin1String(DocumentFileTypes::kJPEGType),
            QLatin1String(DocumentFileTypes::kBMPType), QLatin1String(DocumentFileTypes::kTIFFType),
            QLatin1String(DocumentFileTypes::kGIFType), QStringLiteral("com.adobe.pdf")};
}

QByteArray PasteboardManager::archivedObjects(const ObjectList& objects) {
    QVariantList list;
    for (const Platform::ObjectRef& object : objects)
        list << Platform::toVariant(object);
    return Platform::KeyedArchiver::archivedData(list);
}

std::optional<PasteboardManager::ObjectList>
PasteboardManager::objectsFromArchive(const QByteArray& data) {
    // The annotation classes and their values; no placeholders, so a class this build does not
    // read refuses the whole archive.
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = ImageDocumentData::projectFileClasses();
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options);
    if (!root || root->metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    ObjectList objects;
    for (const QVariant& entry : root->toList()) {
        const auto shape = Platform::objectFromVariantAs<ShapeGraphic>(entry);
        if (!shape)
            return std::nullopt;
        objects << shape;
    }
    return objects;
}
