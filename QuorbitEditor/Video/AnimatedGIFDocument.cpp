#include "QuorbitEditor/Video/AnimatedGIFDocument.h"

#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/GIFUtil.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/TypeIdentifiers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("AnimatedGIFDocument", text);
}
} // namespace

std::shared_ptr<AnimatedGIFDocument> AnimatedGIFDocument::newDocumentWithURL(const QString& path) {
    auto document = std::shared_ptr<AnimatedGIFDocument>(new AnimatedGIFDocument);
    document->setFileType(Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix()));
    document->setFileURL(path);
    return document;
}

bool AnimatedGIFDocument::isKindOfClass(const QString& name) const {
    return name == QLatin1String("AnimatedGIFDocument") || VideoDocument::isKindOfClass(name);
}

bool AnimatedGIFDocument::loadMovie(const QString& path, Platform::Error*) {
    setCanvasSize(GIFUtil::sizeForGIFFileURL(path));
    setComposition(GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(path));
    if (composition()) {
        // Through the GIF's frame generator: the placeholder's own frames are never shown.
        setThumbnail(AssetAdditions::imageAtTime(*composition(), Platform::Media::MediaTime::zero(),
                                                 QSizeF(kThumbnailMaxSize)));
        setTrayBadgeString(AssetAdditions::durationAsString(*composition()));
    }
    return composition() != nullptr;
}

std::shared_ptr<Platform::Media::VideoComposition>
AnimatedGIFDocument::createVideoComposition() const {
    return GIFVideoCompositor::createVideoCompositionGIFFileURL(fileURL());
}

QString AnimatedGIFDocument::sharingUTIType() const {
    return QString::fromLatin1(DocumentFileTypes::kGIFType);
}

QStringList AnimatedGIFDocument::writableTypesForSave() const {
    return {QString::fromLatin1(DocumentFileTypes::kGIFType)};
}

void AnimatedGIFDocument::saveToURL(const QString& path, const QString&, SaveOperation,
                                    SaveCompletion completion) {
    Platform::Error error;
    const QString source = QFileInfo(fileURL()).absoluteFilePath();
    const QString target = QFileInfo(path).absoluteFilePath();
    if (source != target) {
        // Copied beside the target first, so a failed copy leaves a file already there alone.
        const QString aside = QFileInfo(target).dir().filePath(QStringLiteral(".%1.%2").arg(
            QFileInfo(target).fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
        if (Platform::FileSystem::copyFile(source, aside, &error)) {
            if (std::rename(QFile::encodeName(aside).constData(),
                            QFile::encodeName(target).constData()) != 0) {
                const int code = errno;
                error = Platform::Error{QString::fromLatin1(Platform::kPOSIXErrorDomain),
                                        code,
                                        tr("The GIF could not be saved: %1")
                                            .arg(QString::fromLocal8Bit(std::strerror(code))),
                                        {},
                                        {}};
                Platform::FileSystem::removeFile(aside);
            }
        }
    }
    if (completion)
        completion(error);
}
