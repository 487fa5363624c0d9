#include "QuorbitEditor/Document/DocumentFileTypes.h"

#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QMutex>

#include <map>

namespace {

bool is(const QString& type, const char* identifier) {
    return type == QLatin1String(identifier);
}

struct Makers {
    QMutex mutex;
    std::map<DocumentFileTypes::DocumentKind, DocumentFileTypes::DocumentMaker> makers;
};

Makers& makers() {
    static Makers instance;
    return instance;
}

DocumentFileTypes::DocumentMaker makerFor(DocumentFileTypes::DocumentKind kind) {
    Makers& m = makers();
    QMutexLocker lock(&m.mutex);
    const auto it = m.makers.find(kind);
    return it == m.makers.end() ? DocumentFileTypes::DocumentMaker() : it->second;
}

} // namespace

bool DocumentFileTypes::isSupportedImageUTType(const QString& type) {
    return is(type, kProjectType) || is(type, kPNGType) || is(type, kJPEGType) ||
           is(type, kJPEG2000Type) || is(type, kTIFFType) || is(type, kBMPType);
}

bool DocumentFileTypes::isSupportedVideoUTType(const QString& type) {
    return is(type, kMPEG4Type) || is(type, kM4VType) || is(type, kQuickTimeType);
}

bool DocumentFileTypes::isSupportedGIFUTType(const QString& type) {
    return is(type, kGIFType);
}

bool DocumentFileTypes::isSupportedUTType(const QString& type) {
    return isSupportedImageUTType(type) || isSupportedVideoUTType(type) ||
           isSupportedGIFUTType(type);
}

bool DocumentFileTypes::urlIsGIF(const QString& path) {
    return is(Platform::TypeIdentifiers::typeOfFile(path), kGIFType);
}

bool DocumentFileTypes::isSupportedImageGIF(const QString& path) {
    return urlIsGIF(path) && !GIFAdditions::isAnimatedGIF(path);
}

bool DocumentFileTypes::isSupportedAnimatedGIF(const QString& path) {
    return GIFAdditions::isAnimatedGIF(path);
}

Platform::BitmapFileType DocumentFileTypes::fileTypeFromUTType(const QString& type) {
    using Platform::BitmapFileType;
    if (is(type, kPNGType))
        return BitmapFileType::PNG;
    if (is(type, kJPEGType))
        return BitmapFileType::JPEG;
    if (is(type, kJPEG2000Type))
        return BitmapFileType::JPEG2000;
    if (is(type, kBMPType))
        return BitmapFileType::BMP;
    if (is(type, kGIFType))
        return BitmapFileType::GIF;
    return BitmapFileType::TIFF;
}

bool DocumentFileTypes::transparencyIsSupportedByUTType(const QString& type) {
    return !is(type, kJPEGType) && !is(type, kBMPType);
}

QString DocumentFileTypes::defaultPasteDragUTType() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(kPasteDragFileTypeKey);
    const QVariant stored = defaults.objectForKey(key);
    if (stored.isValid())
        return stored.toString();
    defaults.setObject(QString::fromLatin1(kPNGType), key);
    return QString::fromLatin1(kPNGType);
}

Platform::BitmapFileType DocumentFileTypes::defaultPasteDragImageRepFileTypeKey() {
    return fileTypeFromUTType(defaultPasteDragUTType());
}

QString DocumentFileTypes::defaultPasteDragExtension() {
    return Platform::TypeIdentifiers::preferredExtension(defaultPasteDragUTType());
}

QString DocumentFileTypes::extensionFromAppleExtension(const QString& extension) {
    return extension == QLatin1String("jpeg") ? QStringLiteral("jpg") : extension;
}

QString DocumentFileTypes::humanReadableStringForUTIType(const QString& type) {
    const QString extension =
        extensionFromAppleExtension(Platform::TypeIdentifiers::preferredExtension(type));
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@ - (%@)")), extension,
        Platform::TypeIdentifiers::description(type));
}

void DocumentFileTypes::registerDocumentMaker(DocumentKind kind, DocumentMaker maker) {
    Makers& m = makers();
    QMutexLocker lock(&m.mutex);
    m.makers[kind] = std::move(maker);
}

std::shared_ptr<MediaDocument> DocumentFileTypes::documentInstanceForURL(const QString& path) {
    Platform::Error error;
    const QString type = Platform::TypeIdentifiers::typeOfFile(path, &error);
    if (type.isEmpty() || !isSupportedUTType(type))
        return nullptr;
    if (isSupportedImageUTType(type) || isSupportedImageGIF(path)) {
        auto document = std::make_shared<ImageDocument>();
        if (!document->initWithContentsOfURL(path, type, &error))
            return nullptr;
        return document;
    }
    if (isSupportedVideoUTType(type)) {
        const DocumentMaker maker = makerFor(DocumentKind::Video);
        return maker ? maker(path, type) : nullptr;
    }
    if (isSupportedAnimatedGIF(path)) {
        const DocumentMaker maker = makerFor(DocumentKind::AnimatedGIF);
        return maker ? maker(path, type) : nullptr;
    }
    return nullptr;
}
