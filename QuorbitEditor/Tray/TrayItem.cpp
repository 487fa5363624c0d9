/*
 * Keeps a tray entry usable whether or not its document is open. While the weakly held document
 * lives, the thumbnail, canvas size and edited state are read from it; after that they come from
 * the copies updateSelf took last. The path and the persistent file reference belong together:
 * setting a new path renews the reference, and verifyAndFixDocumentPath resolves the reference to
 * correct the path. decode and encode carry the entry through the tray's archive, once
 * registerArchiveClass has made the class known there.
 */
#include "QuorbitEditor/Tray/TrayItem.h"

#include "Common/CaptureInfo/ArchivedURL.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileReference.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/MediaDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// A function-local static exists by its first use whatever the order of static initialization. The
// one provider serves all items of the process.
std::function<QString()>& libraryFolderProvider() {
    static std::function<QString()> provider;
    return provider;
}

// An installed provider decides even when it returns an empty path; the auto-save directory is
// asked only when none is installed. Callers therefore test for an empty result.
QString libraryFolder() {
    const auto& provider = libraryFolderProvider();
    return provider ? provider() : AutoSaveDirectoryHelper::autoSaveDirectory();
}

QString tr(const char* text) {
    return QCoreApplication::translate("TrayItem", text);
}

} // namespace

TrayItem::TrayItem() : m_lastSeen(QDateTime::currentDateTimeUtc()) {}

void TrayItem::setLibraryFolderProvider(std::function<QString()> provider) {
    libraryFolderProvider() = std::move(provider);
}

std::shared_ptr<TrayItem> TrayItem::withDocument(const std::shared_ptr<MediaDocument>& document) {
    auto item = std::make_shared<TrayItem>();
    item->setEditorDoc(document);
    return item;
}

// The path is assigned directly because setDocumentURL would make the reference at once. The
// loading flag lets verifyAndFixDocumentPath accept the item until the tray calls loadBookmark and
// clears the flag.
std::shared_ptr<TrayItem> TrayItem::withDelayedLoading(const QString& path) {
    auto item = std::make_shared<TrayItem>();
    item->m_path = path;
    item->m_loading = true;
    return item;
}

QString TrayItem::description() const {
    const auto doc = document();
    return QStringLiteral("<TrayItem %1 reference, %2 %3%4>")
        .arg(m_bookmark.isEmpty() ? QStringLiteral("without") : QStringLiteral("with"),
             doc ? doc->className() : QStringLiteral("(not loaded)"), QFileInfo(m_path).fileName(),
             m_imageController ? QStringLiteral(", shown") : QString());
}

void TrayItem::setEditorDoc(const std::shared_ptr<MediaDocument>& document) {
    m_document = document;
    // A loading item holds the document but copies nothing from it, so a caller that wants the
    // state taken here must clear the loading flag first, as TrayManager::documentAdded does.
    if (document && !m_loading)
        updateSelf();
}

void TrayItem::updateSelf() {
    const auto doc = document();
    if (!doc)
        return;
    // The path comes before the badge, since setDocumentBadge appends the extension of m_path.
    setDocumentURL(doc->fileURL());
    m_canvasSize = doc->canvasSize();
    m_edited = doc->editedState();
    // A document that has no picture yet leaves the earlier thumbnail in place, so the entry does
    // not go blank; an empty badge is ignored below in the same way.
    if (!doc->thumbnail().isNull())
        m_thumbnail = doc->thumbnail();
    const QString badge = doc->trayBadgeString();
    if (!badge.isEmpty())
        setDocumentBadge(badge);
}

void TrayItem::prepareToClose() {
    updateSelf();
    m_imageController.reset();
}

void TrayItem::setDocumentURL(const QString& path) {
    // updateSelf passes the path on every refresh, and this return keeps an unchanged file from
    // getting a new reference each time. The same path without a reference goes on and tries
    // again.
    if (path == m_path && !m_bookmark.isEmpty())
        return;
    m_path = path;
    loadBookmark();
}

void TrayItem::loadBookmark() {
    m_bookmark = m_path.isEmpty() ? QByteArray() : Platform::FileReference::make(m_path);
}

QImage TrayItem::documentThumbnail() const {
    if (const auto doc = document(); doc && !doc->thumbnail().isNull())
        return doc->thumbnail();
    return m_thumbnail;
}

QSizeF TrayItem::documentCanvasSize() const {
    if (const auto doc = document())
        return doc->canvasSize();
    return m_canvasSize;
}

bool TrayItem::documentEdited() const {
    if (const auto doc = document())
        return doc->editedState();
    return m_edited;
}

QString TrayItem::documentPathExtension() const {
    return QFileInfo(m_path).suffix();
}

bool TrayItem::isVideo() const {
    // Lower-casing makes "MOV" and "mov" the same. An extension without a known type counts as no
    // video.
    const QString type =
        Platform::TypeIdentifiers::typeForExtension(documentPathExtension().toLower());
    return !type.isEmpty() &&
           Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie"));
}

void TrayItem::setDocumentBadge(const QString& badge) {
    const QString extension = documentPathExtension();
    // For clip.mp4 the badge "HD" is stored as "HD mp4", while "mp4" already holds the extension
    // and stays as it is.
    if (!extension.isEmpty() && !badge.contains(extension))
        m_badge = tr("%1 %2").arg(badge, extension);
    else
        m_badge = badge;
}

QString TrayItem::documentBadge() const {
    const QString extension = documentPathExtension();
    // A stored badge that is just the extension, such as "png" for shot.png, does not ask the
    // document and goes on to the checks below.
    if (const auto doc = document(); doc && m_badge != extension)
        return doc->trayBadgeStringForFileURL(m_path);
    if (AutoSaveDirectoryHelper::isAutosavedVistProj(m_path))
        return {};
    if (!m_path.isEmpty())
        return m_badge.isEmpty() ? extension : m_badge;
    return {};
}

QString TrayItem::tooltipForItem() const {
    const QString name = m_path.isEmpty() ? tr("Unsaved") : QFileInfo(m_path).fileName();
    const QSizeF size = documentCanvasSize();
    return tr("%1\n%2").arg(name, tr("%1 x %2").arg(int(size.width())).arg(int(size.height())));
}

bool TrayItem::verifyAndFixDocumentPath() {
    if (m_loading)
        return true;
    // Without a reference the path alone decides: a file that is there gets its reference now,
    // otherwise the path is forgotten.
    if (m_bookmark.isEmpty()) {
        if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
            loadBookmark();
            return true;
        }
        m_path.clear();
        return false;
    }
    const QString library = libraryFolder();
    const auto resolved = Platform::FileReference::resolve(
        m_bookmark, library.isEmpty() ? QStringList() : QStringList{library});
    if (!resolved) {
        m_path.clear();
        m_bookmark.clear();
        return false;
    }
    // The path stays here, unlike in the failure above. The next call then takes the branch
    // without a reference and succeeds only if a file is at that path again.
    if (Platform::FileReference::isInTrash(*resolved)) {
        m_bookmark.clear();
        return false;
    }
    if (*resolved != m_path) {
        m_path = *resolved;
        // The open document must learn the new place too, or the next updateSelf would copy its
        // old path back over the corrected one.
        if (const auto doc = document())
            doc->setFileURL(*resolved);
    }
    return true;
}

bool TrayItem::compareTrayItemDocumentToDoc(const std::shared_ptr<MediaDocument>& other) const {
    if (!other)
        return false;
    // Two documents without a file do not match through their empty paths; they match only as the
    // same object.
    if (const auto doc = document())
        return doc == other || (!doc->fileURL().isEmpty() && doc->fileURL() == other->fileURL());
    return !other->fileURL().isEmpty() && !m_path.isEmpty() && other->fileURL() == m_path;
}

// ---- the archive

bool TrayItem::decode(Platform::KeyedUnarchiver& coder) {
    m_version = coder.decodeFloat(QString::fromLatin1(kVersionKey));
    const QVariant thumbnail = coder.decodeObject(QString::fromLatin1(kThumbnailKey));
    if (thumbnail.canConvert<Platform::Image>()) {
        // The point size gives the pixel ratio: 306 pixels recorded as 153 points give 2. The
        // width test keeps the division from using zero.
        const Platform::Bitmap bitmap = thumbnail.value<Platform::Image>().bestRepresentation();
        m_thumbnail = bitmap.image();
        // Drawn at its point size, whatever its pixels per point.
        if (!m_thumbnail.isNull() && bitmap.size().width() > 0)
            m_thumbnail.setDevicePixelRatio(m_thumbnail.width() / bitmap.size().width());
    }
    const QVariant seen = coder.decodeObject(QString::fromLatin1(kLastSeenDateKey));
    // A missing or invalid date counts as seen now, so the item does not look old to the tray's
    // aging.
    m_lastSeen = seen.toDateTime().isValid() ? seen.toDateTime() : QDateTime::currentDateTimeUtc();
    // The file is not known yet, so the badge stays as it was archived.
    m_badge = coder.decodeString(QString::fromLatin1(kBadgeKey));
    // The float literal matters: 1.3f is slightly below the double 1.3, so comparing with a double
    // would send current items down the legacy path.
    if (m_version < 1.3f) {
        QString path;
        if (const auto url = coder.decodeObjectAs<ArchivedURL>(QString::fromLatin1(kPathKey)))
            path = url->url().toLocalFile();
        const QFileInfo info(path);
        // An item of a library folder that moved since: the file of that name in the library.
        if (!path.isEmpty() &&
            info.dir().dirName() == AutoSaveDirectoryHelper::autoSaveDirectoryFolderName() &&
            info.absolutePath() !=
                QFileInfo(AutoSaveDirectoryHelper::defaultAutoSaveDirectory()).absoluteFilePath()) {
            const QString library = libraryFolder();
            if (!library.isEmpty())
                path = QDir(library).filePath(info.fileName());
        }
        m_path.clear();
        // Going through setDocumentURL also makes the reference that these older items were
        // archived without.
        if (!path.isEmpty())
            setDocumentURL(path);
    } else {
        m_bookmark = coder.decodeData(QString::fromLatin1(kAliasKey));
        const QString library = libraryFolder();
        const auto resolved =
            m_bookmark.isEmpty()
                ? std::nullopt
                : Platform::FileReference::resolve(
                      m_bookmark, library.isEmpty() ? QStringList() : QStringList{library});
        // A reference that does not resolve leaves the path empty but is itself kept, so a later
        // verification can search for the file again.
        m_path = resolved.value_or(QString());
    }
    // Widened to double, 1.2f is a little above 1.2, so an item archived as version 1.2 has its
    // size read.
    if (double(m_version) >= 1.2)
        m_canvasSize = coder.decodeSize(QString::fromLatin1(kCanvasSizeKey));
    else
        m_canvasSize = QSizeF(0, 0);
    return !coder.hasFailed();
}

void TrayItem::encode(Platform::KeyedArchiver& coder) const {
    coder.encodeFloat(kCurrentVersion, QString::fromLatin1(kVersionKey));
    // The path itself is not archived. An item without a reference comes back with no path.
    if (!m_bookmark.isEmpty())
        coder.encodeData(m_bookmark, QString::fromLatin1(kAliasKey));
    // The picture is written with its size in points, so 306 pixels at ratio 2 are recorded as 153
    // and decode arrives at ratio 2 again.
    const QImage thumbnail = documentThumbnail();
    if (!thumbnail.isNull())
        coder.encodeObject(
            QVariant::fromValue(Platform::Image(Platform::Bitmap(
                thumbnail, QSizeF(thumbnail.size()) / thumbnail.devicePixelRatio()))),
            QString::fromLatin1(kThumbnailKey));
    coder.encodeObject(m_lastSeen, QString::fromLatin1(kLastSeenDateKey));
    coder.encodeSize(documentCanvasSize(), QString::fromLatin1(kCanvasSizeKey));
    coder.encodeString(m_badge, QString::fromLatin1(kBadgeKey));
}

void TrayItem::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<TrayItem>(); };
    // The casts hold because make, registered under the same class name, creates a TrayItem.
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        return static_cast<TrayItem&>(object).decode(coder);
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        static_cast<const TrayItem&>(object).encode(coder);
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
