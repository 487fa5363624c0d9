/*
 * Opens a GIF as a video document by wrapping it in a placeholder composition and taking size,
 * length and thumbnail from one opening of the file. The contents can be read ahead, parked in
 * m_readContents and picked up by loadMovie; without them loadMovie reads the file itself.
 * Playback then paints the GIF's own pictures through a video composition, and saving copies the
 * file instead of encoding it.
 */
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

// A composition of zero length or an empty size does not count. The null check must stay first, as
// the duration is read through the pointer.
bool AnimatedGIFDocument::Contents::opens() const {
    return composition && composition->duration() > Platform::Media::MediaTime::zero() &&
           !size.isEmpty();
}

AnimatedGIFDocument::Contents AnimatedGIFDocument::readContents(const QString& path) {
    Contents contents;
    auto source = Platform::GifAnimation::open(path, nullptr);
    if (!source)
        return contents;
    // Size and composition are taken while `source` is still held here. It is moved into the frame
    // generator below and must not be used after that.
    contents.size = GIFUtil::sizeForGIFImageSource(*source);
    contents.composition =
        GIFPlaceholderComposition::createPlaceholderCompositionWithImageSource(*source, path);
    if (contents.composition) {
        // Through the GIF's frame generator over the source already open: the placeholder's
        // own frames are never shown, and the file is read once.
        auto generator = GIFFrameGenerator::create(
            path, std::move(source), AssetAdditions::createVideoComposition(*contents.composition));
        // Without a generator the thumbnail stays null, while the size and composition are still
        // returned.
        if (generator)
            contents.thumbnail = generator->generateFrameWithTime(
                Platform::Media::MediaTime::zero(), QSizeF(kThumbnailMaxSize));
    }
    return contents;
}

std::shared_ptr<AnimatedGIFDocument>
AnimatedGIFDocument::newDocumentWithContents(const QString& path, Contents contents) {
    // The constructor is protected, so std::make_shared could not reach it.
    auto document = std::shared_ptr<AnimatedGIFDocument>(new AnimatedGIFDocument);
    // Parked before setFileURL, since loadMovie can use the contents only until the reset below.
    // That reset drops contents nobody took, so a later load of the same path reads the file
    // afresh.
    document->m_readContents.emplace(path, std::move(contents));
    document->setFileType(Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix()));
    document->setFileURL(path);
    document->m_readContents.reset();
    return document;
}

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
    // Parked contents serve one load and only for the very same path. The exchange empties the
    // member, so the next load goes to the file.
    Contents contents = m_readContents && m_readContents->first == path
                            ? std::exchange(m_readContents, std::nullopt)->second
                            : readContents(path);
    setCanvasSize(contents.size);
    setComposition(contents.composition);
    if (composition()) {
        setThumbnail(contents.thumbnail);
        setTrayBadgeString(AssetAdditions::durationAsString(*composition()));
    }
    // Less strict than Contents::opens(): a composition of zero length still counts as loaded.
    return composition() != nullptr;
}

std::shared_ptr<Platform::Media::VideoComposition>
AnimatedGIFDocument::createVideoComposition() const {
    // The composition keeps the GIF's size and length: showing the document reads nothing.
    if (const auto* gif = dynamic_cast<const GIFPlaceholderComposition*>(composition().get());
        gif && gif->gifFileURL() == fileURL())
        return AssetAdditions::createVideoComposition(*gif);
    // Reached when there is no placeholder, or when the document's URL is no longer the one the
    // placeholder was made from.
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
    // Handed to the completion untouched when the copy succeeds or when source and target are the
    // same path, in which case nothing is written.
    Platform::Error error;
    const QString source = QFileInfo(fileURL()).absoluteFilePath();
    const QString target = QFileInfo(path).absoluteFilePath();
    // Both paths were made absolute first, so a relative spelling of the same path also counts as
    // the same file.
    if (source != target) {
        // Copied beside the target first, so a failed copy leaves a file already there alone.
        const QString aside = QFileInfo(target).dir().filePath(QStringLiteral(".%1.%2").arg(
            QFileInfo(target).fileName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
        if (Platform::FileSystem::copyFile(source, aside, &error)) {
            // The hidden copy, named like .shot.gif.1a2b3c4d, lies in the target's own folder.
            // That keeps the rename within one directory, where POSIX replaces an existing file in
            // a single step.
            if (std::rename(QFile::encodeName(aside).constData(),
                            QFile::encodeName(target).constData()) != 0) {
                // Saved at once, because the calls that build the message could change errno.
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
    // Runs before saveToURL returns, on the caller's thread, after failure as well as success.
    if (completion)
        completion(error);
}
