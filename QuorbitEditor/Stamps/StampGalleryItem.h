#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <optional>

class StampImageGraphic;
class CustomStampKeywords;

// One tile of the stamp gallery: a stamp file or a category folder. Its canvas object is made
// from the file on first use; its picture comes from a raster cache per (path, size) that a
// change of the file invalidates, so a PDF is rendered once, not on every paint. It carries
// the stamp's search terms and matches search texts against them.
class StampGalleryItem : public GalleryItem {
public:
    static constexpr const char* kArchivedClassName = "StampGalleryItem";
    static constexpr int kTileFit = 60;
    static constexpr int kTileInset = 7;

    StampGalleryItem(QString path, QString categorySubpath, bool isFolder,
                     QString customRoot = QString(), QString builtInRoot = QString());

    QString className() const override { return QString::fromLatin1(kArchivedClassName); }

    const QString& filePathOnDisk() const { return m_path; }
    const QString& categorySubpath() const { return m_categorySubpath; }
    bool isFolder() const { return m_isFolder; }
    QString name() const;

    // The stamp as a canvas object centred on (0, 0), its identifier the path; none for a
    // folder or an unreadable file.
    static std::shared_ptr<StampImageGraphic> createGraphicWithImagePath(const QString& path);
    std::shared_ptr<StampImageGraphic> stampGraphic();

    // Search terms: the user's, else a PDF's own, else none (asked again next time).
    void loadKeywords(CustomStampKeywords& store);
    std::optional<QStringList> keywords() const;
    // Into the PDF itself when `mayWriteKeywordsIntoFile`, else into the user's store.
    void setKeywords(const QStringList& keywords, CustomStampKeywords& store);
    // A PDF outside the built-in library and the shared group folder (canonical paths): the
    // program's resources are never written, and the user's own stamps keep their terms in the
    // store like every other stamp.
    bool mayWriteKeywordsIntoFile() const;
    // `text` lower-cased: every non-empty piece between single spaces is in some term.
    bool hasKeyword(const QString& text, CustomStampKeywords& store);
    // The same for a text already split at single spaces.
    bool matchesPieces(const QStringList& pieces, CustomStampKeywords& store);
    // `keywords` lower-cased.
    static bool hasSearchTerms(const QStringList& keywords, const QStringList& pieces);

    // Inside the custom root by canonical paths; the custom root's "Custom.localized" itself
    // is never deletable.
    bool isCustomGalleryItem() const;
    bool isDeleteable() const;
    // Removes the file or folder strictly inside the custom root, without following links.
    bool deleteItemFromDisk();

    bool canBeFavorited() const override { return !m_isFolder; }
    bool isGalleryDeletable() const override { return isDeleteable(); }
    bool hasSearchTerms() const override { return !m_isFolder; }
    bool isDraggableToCanvas() const override { return !m_isFolder; }
    QString tooltipForDocumentObject() const override;
    QImage imageRepresentation() override;
    QImage dragImageRepresentation() const override;
    void drawInRect(QPainter& painter, const QRectF& rect, bool selected) override;
    bool isEqualToGalleryItem(const GalleryItem& other) const override;
    QString description() const override;

    // Kept among the favourite styles by its file, not its picture: "imagePath", "category",
    // "isFolder", "isFavorite" and "name". An entry without a readable path decodes to an
    // item without a file (logged), which the favourites leave out.
    void encodeWithCoder(Platform::KeyedArchiver& coder) const;
    bool initWithCoder(Platform::KeyedUnarchiver& coder);
    static void registerArchiveClass();

    // The picture of a stamp file fitted into `side` × `side` (never enlarged), cached.
    static QImage cachedPicture(const QString& path, int side);

private:
    QString m_path;
    QString m_categorySubpath;
    // Given by an archive; otherwise the display name of the path.
    QString m_name;
    bool m_isFolder = false;
    QString m_customRoot;
    QString m_builtInRoot;
    bool m_triedGraphic = false;
    void storeKeywords(QStringList keywords);

    mutable QMutex m_keywordsMutex;
    std::optional<QStringList> m_keywords;
    // The same, lower-cased once for matching.
    QStringList m_loweredKeywords;
    // Set (release) once the terms are stored by a load: from then on the search reads the
    // lowered terms without the lock; only the main thread changes them again.
    std::atomic<bool> m_keywordsLoaded{false};
    // A stamp with no source of terms: the store's revision and the store it was asked at, so a
    // search asks again only after the store changed.
    std::atomic<const CustomStampKeywords*> m_absentIn{nullptr};
    std::atomic<quint64> m_absentAtRevision{0};
};

using StampGalleryItemRef = std::shared_ptr<StampGalleryItem>;
