/*
 * Represents one stamp file or stamp folder in the gallery: it loads the file as a graphic, draws
 * its tile, answers searches and can be archived. Both the graphic and the tile picture come from
 * readStamp, but the graphic is kept per item while pictures sit in one cache shared by the items.
 * Search terms load lazily, from the store first and then from the PDF, and are published through
 * an atomic flag so that matching needs no lock. The two root folders decide whether an item may
 * be deleted and whether terms go into its file or into the store.
 */
#include "QuorbitEditor/Stamps/StampGalleryItem.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"
#include "QuorbitEditor/Stamps/StampFolders.h"

#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxStampBytes = 64 * 1024 * 1024;

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// The suffix picks the reader, not the content: a ".pdf" goes to the PDF reader and any other file
// must load as a bitmap.
std::optional<AnnotationImage> readStamp(const QString& path) {
    const auto data = Platform::FileSystem::readRegularFile(path, kMaxStampBytes);
    if (!data)
        return std::nullopt;
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return AnnotationImage::fromPdfData(*data);
    QImage image;
    if (!image.loadFromData(*data))
        return std::nullopt;
    return AnnotationImage::fromBitmap(image);
}

// Shrinks to the box with the proportions kept and does not enlarge: in a 64 by 64 box, 200 by 100
// becomes 64 by 32, and 20 by 10 stays as it is.
QSizeF fitted(const QSizeF& size, const QSizeF& box) {
    if (size.isEmpty())
        return {};
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    return size.scaled(box, Qt::KeepAspectRatio);
}

struct CacheKey {
    QString path;
    int side;
    bool operator==(const CacheKey& other) const {
        return side == other.side && path == other.path;
    }
};
size_t qHash(const CacheKey& key, size_t seed = 0) {
    return ::qHash(key.path, seed) ^ size_t(key.side);
}
// Holds the file's date and size from when the picture was made; cachedPicture uses an entry only
// while both still match the file.
struct CachedPicture {
    QImage image;
    QDateTime modified;
    qint64 size = -1;
};

} // namespace

// An empty root means the standard one. Items made for decoding in registerArchiveClass pass no
// roots and depend on this.
StampGalleryItem::StampGalleryItem(QString path, QString categorySubpath, bool isFolder,
                                   QString customRoot, QString builtInRoot)
    : m_path(std::move(path)), m_categorySubpath(std::move(categorySubpath)), m_isFolder(isFolder),
      m_customRoot(customRoot.isEmpty() ? StampFolders::standard().customRoot()
                                        : std::move(customRoot)),
      m_builtInRoot(builtInRoot.isEmpty() ? StampFolders::standard().builtInRoot()
                                          : std::move(builtInRoot)) {}

// A name read from an archive wins over the one taken from the path.
QString StampGalleryItem::name() const {
    return m_name.isEmpty() ? StampFolders::displayName(m_path) : m_name;
}

std::shared_ptr<StampImageGraphic>
StampGalleryItem::createGraphicWithImagePath(const QString& path) {
    const auto image = readStamp(path);
    if (!image || image->isNull())
        return nullptr;
    auto graphic = StampImageGraphic::graphicWithImage(*image, QPointF(0, 0));
    graphic->setIdentifier(path);
    return graphic;
}

std::shared_ptr<StampImageGraphic> StampGalleryItem::stampGraphic() {
    // The flag is set before loading, so a file that cannot be read is tried once and not again on
    // each call.
    if (!m_triedGraphic && !m_isFolder) {
        m_triedGraphic = true;
        storeGraphic(createGraphicWithImagePath(m_path));
    }
    return std::dynamic_pointer_cast<StampImageGraphic>(graphic());
}

// Fills the item's terms at most once. Terms from the store win, even an empty list, and only a
// PDF without an entry there is opened for its own.
void StampGalleryItem::loadKeywords(CustomStampKeywords& store) {
    if (m_keywordsLoaded.load(std::memory_order_acquire))
        return;
    // Taken before the lookup. If the store changes in between, the miss is remembered under the
    // old number and the next call looks again; read afterwards, the number could hide that
    // change.
    const quint64 revision = store.revision();
    // Without the lock: a search asks this of every stamp on every keystroke.
    if (m_absentIn.load(std::memory_order_acquire) == &store &&
        m_absentAtRevision.load(std::memory_order_acquire) == revision)
        return;
    {
        const QMutexLocker lock(&m_keywordsMutex);
        if (m_keywords)
            return;
    }
    std::optional<QStringList> found = store.keywordsForStamp(m_path);
    // A PDF that cannot be read gets an empty list rather than none. It then counts as loaded, and
    // a search does not open it again on each keystroke.
    if (!found && m_path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        found = CustomStampKeywords::loadPdfTags(m_path).value_or(QStringList());
    // The mutex is taken only now, after the store and the file were read, so keywords() does not
    // wait for the disk.
    const QMutexLocker lock(&m_keywordsMutex);
    if (!found) {
        // Asked again once the store has changed: nothing else gives such a file terms.
        m_absentAtRevision.store(revision, std::memory_order_release);
        // Stored after the revision because the check above reads the two in the opposite order:
        // whoever sees this store here also sees the revision that belongs to it.
        m_absentIn.store(&store, std::memory_order_release);
        return;
    }
    // Two loads of one item find the same terms; the first stored stays.
    if (!m_keywords)
        storeKeywords(std::move(*found));
}

// The caller must hold m_keywordsMutex.
void StampGalleryItem::storeKeywords(QStringList keywords) {
    m_loweredKeywords.clear();
    for (const QString& keyword : keywords)
        m_loweredKeywords.append(keyword.toLower());
    m_keywords = std::move(keywords);
    // Raised last: matchesPieces reads the lowered list without the mutex once it sees the flag,
    // so the list has to be complete by then.
    m_keywordsLoaded.store(true, std::memory_order_release);
}

// None until loadKeywords has found terms or setKeywords has set them; an empty list means the
// stamp was looked up and has none.
std::optional<QStringList> StampGalleryItem::keywords() const {
    const QMutexLocker lock(&m_keywordsMutex);
    return m_keywords;
}

// The item's own copy changes first, so a search sees the new terms at once. Then one place is
// written: the PDF itself if that is allowed, otherwise the store.
void StampGalleryItem::setKeywords(const QStringList& keywords, CustomStampKeywords& store) {
    {
        const QMutexLocker lock(&m_keywordsMutex);
        storeKeywords(keywords);
    }
    if (mayWriteKeywordsIntoFile())
        CustomStampKeywords::applyPdfTags(m_path, keywords);
    else
        store.setKeywordsForStamp(keywords, m_path);
}

bool StampGalleryItem::mayWriteKeywordsIntoFile() const {
    if (m_isFolder || !m_path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return false;
    // The custom root sits in the shared group folder, which holds every stamp the program
    // itself keeps.
    const QString groupFolder = QFileInfo(m_customRoot).path();
    return !StampFolders::isInside(m_path, m_builtInRoot, false) &&
           !StampFolders::isInside(m_path, groupFolder, false);
}

// Each non-empty piece must occur somewhere in some keyword, and different pieces may match
// different keywords. With "red cat" and "dog", the pieces "ca" and "do" match, while "ca" and
// "fox" do not. If there are no pieces, or only empty ones, the result is true. The comparison is
// case-sensitive and matchesPieces passes lowered keywords, so pieces must come in lower case.
bool StampGalleryItem::hasSearchTerms(const QStringList& keywords, const QStringList& pieces) {
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        bool found = false;
        for (const QString& keyword : keywords)
            if (keyword.contains(piece)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

bool StampGalleryItem::hasKeyword(const QString& text, CustomStampKeywords& store) {
    if (m_isFolder)
        return false;
    // Double or trailing spaces give empty pieces, which hasSearchTerms skips.
    return matchesPieces(text.split(QLatin1Char(' ')), store);
}

bool StampGalleryItem::matchesPieces(const QStringList& pieces, CustomStampKeywords& store) {
    if (m_isFolder)
        return false;
    loadKeywords(store);
    if (m_keywordsLoaded.load(std::memory_order_acquire))
        return hasSearchTerms(m_loweredKeywords, pieces);
    // Without loaded terms the item matches only a search whose pieces are all empty.
    return hasSearchTerms({}, pieces);
}

bool StampGalleryItem::isCustomGalleryItem() const {
    return StampFolders::isInside(m_path, m_customRoot, true);
}

// Narrower than isCustomGalleryItem: the item must lie below the "Custom.localized" folder, and
// that folder itself cannot be deleted.
bool StampGalleryItem::isDeleteable() const {
    const QString customFolder = m_customRoot + QLatin1String(StampFolders::kCustomSubpath);
    return StampFolders::isInside(m_path, customFolder, true);
}

bool StampGalleryItem::deleteItemFromDisk() {
    if (!isDeleteable())
        return false;
    const QFileInfo info(m_path);
    // isDir follows links, so a link to a folder would pass as a folder. Testing for a link first
    // removes the link and leaves its target alone.
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(m_path);
    // QDir::removeRecursively does not follow links inside the folder.
    return QDir(m_path).removeRecursively();
}

QString StampGalleryItem::tooltipForDocumentObject() const {
    if (m_isFolder)
        return name();
    QString folder = QFileInfo(m_path).absolutePath();
    // A ".stamps" folder is not shown as the category; the folder above it is.
    // "/lib/Arrows.localized/Set.stamps/a.pdf" therefore gives "Arrows".
    if (folder.endsWith(QLatin1String(".stamps")))
        folder = QFileInfo(folder).absolutePath();
    return localized("Category: %@")
        .replace(QLatin1String("%@"), StampFolders::displayName(folder));
}

QImage StampGalleryItem::cachedPicture(const QString& path, int side) {
    static QMutex mutex;
    // The limit is in bytes, since each entry is inserted with its image size as the cost.
    static QCache<CacheKey, CachedPicture> cache(64 * 1024 * 1024);
    const QFileInfo info(path);
    const CacheKey key{path, side};
    {
        const QMutexLocker lock(&mutex);
        // The cache owns its entries and another thread's insert may delete one, so the image is
        // copied out while the lock is held.
        if (const CachedPicture* hit = cache.object(key))
            if (hit->modified == info.lastModified() && hit->size == info.size())
                return hit->image;
    }
    // Reading and rendering happen without the lock, so a slow file does not hold up other tiles.
    // Two threads may render the same picture; the later insert then replaces the earlier.
    QImage picture;
    if (const auto image = readStamp(path)) {
        // A very thin image could round to nothing: 1000 by 1 fitted into 100 by 100 is 100 by
        // 0.1, which rounds to a height of 0 and is raised to 1.
        const QSize pixels =
            fitted(image->size(), QSizeF(side, side)).toSize().expandedTo(QSize(1, 1));
        picture = image->render(pixels);
    }
    auto* entry = new CachedPicture{picture, info.lastModified(), info.size()};
    const QMutexLocker lock(&mutex);
    // A failed load is cached too, as a null picture with cost 1, and is not tried again until the
    // file's date or size changes or the entry is pushed out.
    cache.insert(key, entry, int(std::max<qsizetype>(1, picture.sizeInBytes())));
    // Returned from the local copy, because QCache deletes an entry at once if its cost exceeds
    // the limit.
    return picture;
}

QImage StampGalleryItem::imageRepresentation() {
    if (m_isFolder)
        return {};
    return cachedPicture(m_path, kTileFit);
}

QImage StampGalleryItem::dragImageRepresentation() const {
    return m_isFolder ? QImage() : cachedPicture(m_path, kTileFit);
}

// Only the size of `rect` is used: drawing starts at 0,0, so the painter's origin must already be
// at the cell's corner.
void StampGalleryItem::drawInRect(QPainter& painter, const QRectF& rect, bool selected) {
    const QColor blue(94, 157, 252);
    const QRectF cell(0, 0, rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isFolder) {
        // A folder: a tab and body in the panels' text colour, the name below.
        const QColor ink = KRKThemeManager::sharedInstance().textColor();
        const QRectF body = cell.adjusted(12, 8, -12, -22);
        QPainterPath folder;
        folder.addRoundedRect(body.adjusted(0, 4, 0, 0), 3, 3);
        folder.addRoundedRect(QRectF(body.left(), body.top(), body.width() * 0.45, 8), 2, 2);
        painter.setPen(QPen(ink, 1.5));
        painter.setBrush(Qt::NoBrush);
        // simplified() merges the overlapping tab and body into one outline; otherwise the lines
        // where they cross would show.
        painter.drawPath(folder.simplified());
        const QRectF label(12, cell.height() - 17, cell.width() - 24, 15);
        if (selected) {
            painter.setPen(QPen(blue, 2));
            painter.drawRoundedRect(cell.adjusted(7, 3, -7, -19), 3, 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(blue);
            painter.drawRoundedRect(QRectF(7, label.top(), cell.width() - 14, 15), 7, 7);
        }
        QFont font = painter.font();
        font.setPixelSize(10);
        painter.setFont(font);
        painter.setPen(selected ? Qt::white : ink);
        painter.drawText(
            label, Qt::AlignCenter,
            painter.fontMetrics().elidedText(name(), Qt::ElideRight, int(label.width())));
        painter.restore();
        return;
    }
    if (selected) {
        painter.setPen(QPen(blue, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 6, 6);
    }
    const QRectF box = cell.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    const QImage picture = cachedPicture(m_path, kTileFit);
    if (!picture.isNull()) {
        // The cached picture was fitted to kTileFit, not to this cell, so it is fitted again and
        // centred. A 100 by 50 picture in an 80 by 80 box is drawn 80 by 40, with 20 left free
        // above and below.
        const QSizeF size = fitted(picture.size(), box.size());
        const QRectF target(box.center().x() - size.width() / 2,
                            box.center().y() - size.height() / 2, size.width(), size.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    painter.restore();
}

bool StampGalleryItem::isEqualToGalleryItem(const GalleryItem& other) const {
    const auto* stamp = dynamic_cast<const StampGalleryItem*>(&other);
    // Items without a path, such as entries skipped while decoding, are equal to nothing, not even
    // to each other.
    return stamp && !m_path.isEmpty() && stamp->m_path == m_path;
}

QString StampGalleryItem::description() const {
    // The two paths go in with a single arg call, so a "%4" inside the sub-path is not taken for a
    // marker.
    return QStringLiteral("%1 - isDir %2 - subpath - %3 - disk path - %4")
        .arg(GalleryItem::description())
        .arg(int(m_isFolder))
        .arg(m_categorySubpath, m_path);
}

// Archive.

namespace {

const QString kImagePathKey = QStringLiteral("imagePath");
const QString kCategoryKey = QStringLiteral("category");
const QString kIsFolderKey = QStringLiteral("isFolder");
const QString kIsFavoriteKey = QStringLiteral("isFavorite");
const QString kNameKey = QStringLiteral("name");

// The string under `key`, or none when the entry holds something else there.
std::optional<QString> stringFor(Platform::KeyedUnarchiver& coder, const QString& key) {
    // A missing key gives an empty string, not none. An entry may therefore lack its category or
    // name, while an empty image path is rejected by initWithCoder.
    if (!coder.containsValueForKey(key))
        return QString();
    const QVariant value = coder.decodeObject(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

void StampGalleryItem::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    coder.encodeString(m_path, kImagePathKey);
    coder.encodeString(m_categorySubpath, kCategoryKey);
    coder.encodeBool(m_isFolder, kIsFolderKey);
    coder.encodeBool(isFavorite(), kIsFavoriteKey);
    // Stores the name as shown, so a decoded item starts with m_name filled even if this one took
    // its name from the path.
    coder.encodeString(name(), kNameKey);
}

bool StampGalleryItem::initWithCoder(Platform::KeyedUnarchiver& coder) {
    const std::optional<QString> path = stringFor(coder, kImagePathKey);
    const std::optional<QString> category = stringFor(coder, kCategoryKey);
    const std::optional<QString> name = stringFor(coder, kNameKey);
    // A relative path is refused because it would resolve against whatever the current folder is.
    // The members are set only after these checks, so a refused entry is not left half filled.
    if (!path || path->isEmpty() || !QFileInfo(*path).isAbsolute() || !category || !name) {
        // The rest of the archive is read as usual; this entry stays without a file.
        Platform::log(QStringLiteral("A stored stamp without a readable image path was skipped"));
        return true;
    }
    m_path = *path;
    m_categorySubpath = *category;
    m_name = *name;
    m_isFolder = coder.decodeBool(kIsFolderKey);
    setIsFavorite(coder.decodeBool(kIsFavoriteKey));
    return true;
}

void StampGalleryItem::registerArchiveClass() {
    static std::once_flag once;
    // Registers once however often it is called. Decoding first makes an item with an empty path
    // and then fills it through initWithCoder.
    std::call_once(once, [] {
        Platform::ArchiveClass archiveClass;
        archiveClass.name = QString::fromLatin1(kArchivedClassName);
        archiveClass.make = [] {
            return std::make_shared<StampGalleryItem>(QString(), QString(), false);
        };
        archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
            // The cast is unchecked and relies on `make` above creating a StampGalleryItem for
            // this class name.
            return static_cast<StampGalleryItem&>(object).initWithCoder(coder);
        };
        archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
            static_cast<const StampGalleryItem&>(object).encodeWithCoder(coder);
        };
        Platform::ArchiveClassRegistry::registerClass(archiveClass);
    });
}
