#pragma once

#include "QuorbitEditor/Stamps/StampGalleryItem.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"

#include <QHash>

class SimplifyGraphic;

// One tile of the Simplify gallery: a shape file of the resources in one palette colour. It
// holds its placeholder, which it recolours from the palette before each paint (without an
// undo step), so the tiles always show the document's palette.
class SimplifyGalleryItem : public StampGalleryItem {
public:
    SimplifyGalleryItem(const QString& path, const QString& categorySubpath);

    // The placeholder of the stamp read from the file, in the group and of the kind.
    void setUpSimplifyGraphic(const StampImageGraphic& stamp, qint32 group, qint64 type);
    std::shared_ptr<SimplifyGraphic> simplifyGraphic() const;

    bool hasSearchTerms() const override { return false; }
    bool canBeFavorited() const override { return false; }
    bool isGalleryDeletable() const override { return false; }
    QImage imageRepresentation() override;
    QImage dragImageRepresentation() const override;
    void drawInRect(QPainter& painter, const QRectF& rect, bool selected) override;
    bool isEqualToGalleryItem(const GalleryItem& other) const override;

private:
    QImage picture(int side) const;
    // The recoloured shape per (colour, side): a palette change renders the file once.
    mutable QHash<QString, QImage> m_pictures;
};

// The Simplify gallery: the twelve shapes of the resources' "SUI" folder, each in the four
// palette colours, shapes first and the image kinds below a header. A click makes the shape
// and colour the Simplify tool's and restyles the selected placeholders; a drag drops a copy
// without the document's tool data. Read once; later reads only select the current item.
class SimplifyGalleryManager : public StampGalleryManager {
public:
    static constexpr const char* kFolderName = "SUI";
    // The resources' folder unless a test gives another.
    explicit SimplifyGalleryManager(QString folder = QString());

    static QString subpath() { return QLatin1Char('/') + QLatin1String(kFolderName); }
    // The kind each shape file becomes; any other name is an image.
    static qint64 graphicTypeIndexForFileName(const QString& name);
    const QList<std::shared_ptr<SimplifyGalleryItem>>& items() const { return m_items; }
    int regularShapeCount() const;
    int imageShapeCount() const;

    void readGalleryFromDisk() override;
    void loadStampsWithContentPath(const QString& folder);
    QList<GalleryItemRef> arrangedObjects() override;
    int numberOfSections() override;
    int itemsInSection(int section) override;
    QString titleOfSection(int section) override;
    void searchWithString(const QString&) override {}
    void itemClicked(const GalleryItemRef& item) override;
    void itemDoubleClicked(const GalleryItemRef&) override {}
    void removeItem(const GalleryItemRef&) override {}
    // Selects the first item equal to the delegate's current placeholder (none: clears it).
    void propertyChanged() override;
    QMimeData* mimeDataForDrag(int arrangedIndex) override;
    // Every item redrawn in the palette's colours, the selected one applied again.
    void refreshKeepingSelection();

private:
    void selectCorrectItem();
    int indexOfSimplifyObject(const ShapeGraphic& object);

    QString m_folder;
    QList<std::shared_ptr<SimplifyGalleryItem>> m_items;
    // Deferred clicks run only while the manager lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
