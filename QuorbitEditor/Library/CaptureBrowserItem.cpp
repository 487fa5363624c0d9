/*
 * Reads a capture's facts and attributes from disk and keeps them until its attribute-change time
 * moves. The constructor fills everything once; after that facts() is the gate, comparing a new
 * statx with the stored time and reading tags and recognised text again only when the two differ.
 * The folded copies for searching are complete only once setFolder() has supplied the folding
 * function. imageVersion() keeps a last-seen time of its own, so asking for facts does not use up
 * a pending redraw.
 */
#include "QuorbitEditor/Library/CaptureBrowserItem.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Files/FileTextAttributes.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

CaptureBrowserItem::CaptureBrowserItem(const QString& fileURL) : m_fileURL(fileURL) {
    // The type from the name: a library item is a file, so there is nothing to ask the disk.
    const QString suffix = QFileInfo(fileURL).suffix();
    const QString type =
        suffix.isEmpty() ? QString() : Platform::TypeIdentifiers::typeForExtension(suffix);
    // A type that passes none of the three tests ends as Image, so Unclassified does not outlive
    // the constructor.
    if (DocumentFileTypes::isSupportedImageUTType(type))
        m_typeCategory = Image;
    else if (DocumentFileTypes::isSupportedVideoUTType(type))
        m_typeCategory = Video;
    else if (DocumentFileTypes::isSupportedGIFUTType(type))
        m_typeCategory = AnimatedGIF;
    else
        m_typeCategory = Image;
    // Each file is read once: one statx for its dates, size and attribute-change time, then
    // its attributes in one pass (a large library's first load is mostly these calls). The
    // change time comes first, so a tag written in between is read again by facts().
    statFile();
    // Cut to whole milliseconds as in readAttributeChange(), so the first imageVersion() call on
    // an untouched file finds equal times: 5 s and 1,234,567 ns give 5001 ms in both.
    m_lastAttributeModified =
        m_factsChange < 0 ? std::nullopt
                          : std::optional<QDateTime>(
                                QDateTime::fromMSecsSinceEpoch(m_factsChange / 1'000'000, Qt::UTC));
    const QMap<QString, QByteArray> attributes = Platform::ExtendedAttributes::values(fileURL);
    const auto read = [&](const char* key) {
        const auto it = attributes.constFind(QString::fromLatin1(key));
        return it == attributes.constEnd()
                   ? QString()
                   : Platform::ExtendedAttributes::decodeString(*it).value_or(QString());
    };
    m_application = read(CaptureMetadata::kApplicationNameAttribute);
    m_webURL = read(CaptureMetadata::kWebURLAttribute);
    m_ocrText = read(CaptureMetadata::kOcrTextAttribute);
    m_languageCode = read(CaptureMetadata::kLanguageCodeAttribute);
    const QString tags = read(URLTagging::kTagsAttribute);
    m_facts.tags = tags.isEmpty() ? QStringList() : URLTagging::cleanTags({tags});
    // There is no folding function yet, so the tags stand in unfolded until setFolder() runs
    // refoldTags().
    m_facts.foldedTags = m_facts.tags;
}

bool CaptureBrowserItem::statFile() const {
    struct statx info {};
    const QByteArray path = QFile::encodeName(m_fileURL);
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        // A file statx cannot reach counts as modified now, with no size and no tags. The -1 makes
        // the next successful facts() read the tags again, even if the change time is the same as
        // before.
        m_facts = Facts{QDateTime::currentDateTime(), QDateTime::currentDateTime(), 0, {}, {}};
        m_factsChange = -1;
        return false;
    }
    // In UTC: a conversion to local time per file would read the time zone each time.
    const auto time = [](const struct statx_timestamp& t) {
        return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000,
                                              Qt::UTC);
    };
    m_facts.modified = time(info.stx_mtime);
    // Not every file system records a birth time, and stx_btime is filled only when the mask has
    // this bit.
    m_facts.created =
        (info.stx_mask & STATX_BTIME) ? time(info.stx_btime) : QDateTime::currentDateTime();
    m_facts.size = qint64(info.stx_size);
    // Kept in nanoseconds, finer than the dates above: 2 s and 5 ns become 2,000,000,005.
    m_factsChange = qint64(info.stx_ctime.tv_sec) * 1'000'000'000 + info.stx_ctime.tv_nsec;
    return true;
}

void CaptureBrowserItem::setFolder(std::function<QString(const QString&)> fold) {
    m_fold = std::move(fold);
    m_foldedApplication = m_fold(m_application);
    m_foldedWebURL = m_fold(m_webURL);
    m_foldedOcrText = m_fold(m_ocrText);
    // The path is unchanged, so without this foldedTitle() would go on returning a title made with
    // the earlier function.
    m_foldedTitleOf.clear();
    refoldTags();
}

QString CaptureBrowserItem::foldedTitle() const {
    // setFileURL() leaves the cached title alone; the path it was made from reveals a rename here.
    if (m_foldedTitleOf != m_fileURL || m_foldedTitleOf.isEmpty()) {
        m_foldedTitle = m_fold ? m_fold(imageTitle()) : imageTitle();
        m_foldedTitleOf = m_fileURL;
    }
    return m_foldedTitle;
}

const CaptureBrowserItem::Facts& CaptureBrowserItem::facts() const {
    // Taken first because statFile() overwrites m_factsChange.
    const qint64 before = m_factsChange;
    if (!statFile())
        return m_facts;
    if (m_factsChange != before || before < 0) {
        m_facts.tags = URLTagging::tags(m_fileURL);
        refoldTags();
        // Recognised text is written into a file the library already shows, after the item
        // was made; the attribute change that carries it is this one.
        const auto text = Platform::ExtendedAttributes::string(
            m_fileURL, QString::fromLatin1(CaptureMetadata::kOcrTextAttribute));
        // Folding again is skipped when the text is the same, as after a mere tag change. A text
        // given through setOcrText() lasts only until this reads a different one from the file.
        if (text.value_or(QString()) != m_ocrText) {
            m_ocrText = text.value_or(QString());
            m_foldedOcrText = m_fold ? m_fold(m_ocrText) : m_ocrText;
        }
    }
    return m_facts;
}

void CaptureBrowserItem::refoldTags() const {
    m_facts.foldedTags.clear();
    for (const QString& tag : m_facts.tags)
        m_facts.foldedTags.append(m_fold ? m_fold(tag) : tag);
}

const CaptureBrowserItem::Facts& CaptureBrowserItem::knownFacts() const {
    // After a failed statx the facts count as never read, so this goes to the disk until one
    // succeeds.
    return m_factsChange < 0 ? facts() : m_facts;
}

QString CaptureBrowserItem::imageTitle() const {
    // Only the last suffix is dropped: "shot.v2.png" gives "shot.v2".
    return QFileInfo(m_fileURL).completeBaseName();
}

QString CaptureBrowserItem::imageSubtitle() const {
    return QFileInfo(m_fileURL).suffix();
}

QDateTime CaptureBrowserItem::modifiedDate() const {
    const QDateTime date = QFileInfo(m_fileURL).lastModified();
    return date.isValid() ? date : QDateTime::currentDateTime();
}

QDateTime CaptureBrowserItem::createdDate() const {
    const QDateTime date = QFileInfo(m_fileURL).birthTime();
    return date.isValid() ? date : QDateTime::currentDateTime();
}

qint64 CaptureBrowserItem::fileSize() const {
    const QFileInfo info(m_fileURL);
    return info.exists() ? info.size() : 0;
}

QStringList CaptureBrowserItem::tags() const {
    return facts().tags;
}

bool CaptureBrowserItem::favorited() const {
    return isFavorite(tags());
}

bool CaptureBrowserItem::knownFavorited() const {
    return isFavorite(knownFacts().tags);
}

bool CaptureBrowserItem::isFavorite(const QStringList& tags) {
    const QString favourites = QObject::tr(kFavoritesTag);
    for (const QString& tag : tags)
        if (tag.compare(favourites, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QDateTime> CaptureBrowserItem::readAttributeChange() const {
    struct stat info {};
    if (::stat(QFile::encodeName(m_fileURL).constData(), &info) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_ctim.tv_sec) * 1000 +
                                          info.st_ctim.tv_nsec / 1000000);
}

int CaptureBrowserItem::imageVersion() {
    const auto now = readAttributeChange();
    // Dates compare as instants, so UTC here and local time there still match. A vanished file
    // bumps the version once, since two empty optionals are equal.
    if (now != m_lastAttributeModified) {
        ++m_version;
        m_lastAttributeModified = now;
    }
    return m_version;
}
