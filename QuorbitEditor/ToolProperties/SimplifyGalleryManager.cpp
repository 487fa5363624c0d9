/*
 * Fills the gallery from a folder of shape files and keeps its selected tile in step with the
 * delegate's current placeholder. Loading makes four items per readable file, one per colour
 * group, and keeps them in one flat list that the counts, the drag and the selection index all
 * refer to. Each item holds a placeholder that is recoloured when its picture is asked for, and
 * the rendered picture is cached by colour and size. A click passes the placeholder to the
 * delegate, then finds the selection by comparing placeholders rather than by the tile's position.
 * The list has to be loaded before a selection can be looked up.
 */
#include "QuorbitEditor/ToolProperties/SimplifyGalleryManager.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

namespace {

std::shared_ptr<SimplifyGalleryItem> simplifyItem(const GalleryItemRef& item) {
    return std::dynamic_pointer_cast<SimplifyGalleryItem>(item);
}

// A null item, an item of another class or a tile without a placeholder answers false, so it
// counts as a regular shape.
bool isImageItem(const GalleryItemRef& item) {
    const auto tile = simplifyItem(item);
    const auto graphic = tile ? tile->simplifyGraphic() : nullptr;
    return graphic && graphic->isImageType();
}

// Recolouring a tile's placeholder is no change of the document.
void recolorQuietly(SimplifyGraphic& graphic) {
    // The undo manager is reached through the placeholder's tool and that tool's canvas. Either
    // may be null, and the recolouring then runs without switching registration off.
    SimplifyTool* tool = graphic.simplifyTool();
    const auto canvas = tool ? tool->paletteImageController() : nullptr;
    Platform::UndoManager* undo = canvas ? canvas->undoManager() : nullptr;
    // This manager belongs to the canvas, not to the tile, so the switch must be turned back on
    // below or later edits would go unregistered. Both calls test the same pointer, which keeps
    // them paired.
    if (undo)
        undo->disableUndoRegistration();
    graphic.updateImageUsingColorPaletteGroup();
    if (undo)
        undo->enableUndoRegistration();
}

} // namespace

SimplifyGalleryItem::SimplifyGalleryItem(const QString& path, const QString& categorySubpath)
    : StampGalleryItem(path, categorySubpath, false) {}

// The stamp supplies picture, centre, size and rotation, while group and kind come from the
// caller. The four colour tiles of one file share the same identifier, its path, and differ by
// group.
void SimplifyGalleryItem::setUpSimplifyGraphic(const StampImageGraphic& stamp, qint32 group,
                                               qint64 type) {
    auto graphic = std::make_shared<SimplifyGraphic>(stamp.image(), stamp.centerPoint(),
                                                     stamp.boundingBox().size(),
                                                     float(stamp.rotation()), group, type);
    graphic->setIsInGallery(true);
    graphic->setIdentifier(filePathOnDisk());
    storeGraphic(graphic);
}

std::shared_ptr<SimplifyGraphic> SimplifyGalleryItem::simplifyGraphic() const {
    return std::dynamic_pointer_cast<SimplifyGraphic>(graphic());
}

QImage SimplifyGalleryItem::picture(int side) const {
    const auto graphic = simplifyGraphic();
    if (!graphic || !graphic->image())
        return {};
    // Recolouring comes before the colour is read. In the other order the key would name the old
    // colour and the cache would return the old picture after a palette change.
    recolorQuietly(*graphic);
    const QColor colour = graphic->simplifyFillColor().toQColor();
    // The colour includes its alpha, so two fills that differ only in opacity get separate
    // entries, as do the tile and drag sizes when their sides differ.
    const QString key = QStringLiteral("%1/%2").arg(colour.rgba64()).arg(side);
    if (const auto found = m_pictures.constFind(key); found != m_pictures.cend())
        return *found;
    const QSizeF size = graphic->image()->size();
    // Pictures are shrunk but never enlarged. For a side of 100, a 400 by 200 image gets scale
    // 0.25 and renders at 100 by 50, while a 60 by 30 one keeps its size. An empty size takes
    // scale 1 and avoids dividing by zero.
    const double scale =
        size.isEmpty() ? 1 : std::min(1.0, side / std::max(size.width(), size.height()));
    // Truncation can reach zero for thin shapes: 1000 by 4 at side 100 gives 100 by 0.4, which is
    // raised to 100 by 1.
    const QSize pixels(std::max(1, int(size.width() * scale)),
                       std::max(1, int(size.height() * scale)));
    QImage rendered = graphic->image()->render(pixels);
    // The test runs before the insert, so the cache holds at most 17 pictures. The next new one
    // empties it and starts again.
    if (m_pictures.size() > 16)
        m_pictures.clear();
    m_pictures.insert(key, rendered);
    return rendered;
}

QImage SimplifyGalleryItem::imageRepresentation() {
    return picture(kTileFit);
}

QImage SimplifyGalleryItem::dragImageRepresentation() const {
    return picture(kThumbnailSide);
}

void SimplifyGalleryItem::drawInRect(QPainter& painter, const QRectF& rect, bool selected) {
    // Only the size of the rectangle is used. The painter must already be translated to the cell's
    // corner, or every tile lands at the origin.
    const QRectF cell(0, 0, rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        painter.setPen(QPen(QColor(94, 157, 252), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 6, 6);
    }
    const QRectF box = cell.adjusted(kTileInset, kTileInset, -kTileInset, -kTileInset);
    const QImage shape = picture(kTileFit);
    if (!shape.isNull()) {
        // A 60 by 30 picture in a 30 by 30 box takes the smallest of 1, 0.5 and 1, and is drawn at
        // 30 by 15 in the middle.
        const double scale =
            std::min({1.0, box.width() / shape.width(), box.height() / shape.height()});
        const QSizeF size(shape.width() * scale, shape.height() * scale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(box.center().x() - size.width() / 2,
                                 box.center().y() - size.height() / 2, size.width(), size.height()),
                          shape);
    }
    painter.restore();
}

// Equality is that of the placeholders, not of the paths. A tile without one equals nothing,
// itself included.
bool SimplifyGalleryItem::isEqualToGalleryItem(const GalleryItem& other) const {
    const auto* tile = dynamic_cast<const SimplifyGalleryItem*>(&other);
    if (!tile || !docObject() || !tile->docObject())
        return false;
    return docObject()->isEqualTo(*tile->docObject());
}

// An empty folder falls back to the directory that holds the rectangle's shape file.
SimplifyGalleryManager::SimplifyGalleryManager(QString folder)
    : m_folder(folder.isEmpty() ? QFileInfo(SimplifyGraphic::shapePath(QString::fromLatin1(
                                                SimplifyGraphic::kRectangleShapeFile)))
                                      .path()
                                : std::move(folder)) {}

qint64 SimplifyGalleryManager::graphicTypeIndexForFileName(const QString& name) {
    static const QHash<QString, qint64> kinds = {
        {QStringLiteral("01-SUI_Rectangle.pdf"), SimplifyGraphic::Rectangle},
        {QStringLiteral("02-SUI_Circle.pdf"), SimplifyGraphic::Circle},
        {QStringLiteral("03-SUI_RoundedRect.pdf"), SimplifyGraphic::RoundedRectangle},
        {QStringLiteral("04-SUI_VariableText.pdf"), SimplifyGraphic::VariableText},
        {QStringLiteral("05-SUI_JustifiedText.pdf"), SimplifyGraphic::JustifiedText},
        {QStringLiteral("06-SUI_AllJustifiedText.pdf"), SimplifyGraphic::AllJustifiedText},
        {QStringLiteral("07-SUI_Avatar.pdf"), SimplifyGraphic::Avatar},
        {QStringLiteral("08-SUI_ImageSquare.pdf"), SimplifyGraphic::MediaPlaceholder},
        {QStringLiteral("09-SUI_ImageHorizontal.pdf"), SimplifyGraphic::MediaPlaceholder},
        {QStringLiteral("10-SUI_ImageVertical.pdf"), SimplifyGraphic::MediaPlaceholder},
        {QStringLiteral("11-SUI_VideoSquare.pdf"), SimplifyGraphic::MediaPlaceholder},
        {QStringLiteral("12-SUI_VideoHorizontal.pdf"), SimplifyGraphic::MediaPlaceholder},
    };
    // The lookup is by exact, case-sensitive file name without its directory, so a renamed shape
    // file turns into an image.
    return kinds.value(name, SimplifyGraphic::Image);
}

int SimplifyGalleryManager::imageShapeCount() const {
    return int(std::count_if(m_items.cbegin(), m_items.cend(),
                             [](const auto& item) { return isImageItem(item); }));
}

int SimplifyGalleryManager::regularShapeCount() const {
    return int(m_items.size()) - imageShapeCount();
}

void SimplifyGalleryManager::readGalleryFromDisk() {
    // Loading appends to the list, so a second pass would double every tile. The flag limits it to
    // the first read.
    if (!m_galleryHasLoaded) {
        loadStampsWithContentPath(m_folder);
        m_galleryHasLoaded = true;
    }
    reloadView();
    selectCorrectItem();
}

void SimplifyGalleryManager::loadStampsWithContentPath(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists())
        return;
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return n.startsWith('.'); }),
                names.end());
    // Names sort by character code, so the two-digit prefixes set the tile order: 09 comes before
    // 10.
    std::sort(names.begin(), names.end());
    QList<std::shared_ptr<SimplifyGalleryItem>> shapes;
    QList<std::shared_ptr<SimplifyGalleryItem>> images;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const auto stamp = StampGalleryItem::createGraphicWithImagePath(path);
        if (!stamp || !stamp->image()) {
            Platform::log("The Simplify gallery skips %@: not a picture", path);
            continue;
        }
        const qint64 type = graphicTypeIndexForFileName(name);
        // Groups run from 0 to 3, so the four colours of a file stay next to each other in the
        // list.
        for (qint32 group = 0; group < 4; ++group) {
            auto item = std::make_shared<SimplifyGalleryItem>(path, subpath());
            item->setUpSimplifyGraphic(*stamp, group, type);
            (isImageItem(item) ? images : shapes).append(item);
        }
    }
    // Every shape before every image, whatever the names: the sections rely on it.
    m_items.append(shapes);
    m_items.append(images);
}

QList<GalleryItemRef> SimplifyGalleryManager::arrangedObjects() {
    QList<GalleryItemRef> arranged;
    arranged.reserve(m_items.size());
    for (const auto& item : std::as_const(m_items))
        arranged.append(item);
    return arranged;
}

int SimplifyGalleryManager::numberOfSections() {
    return imageShapeCount() > 0 ? 2 : 1;
}

// Asking for a count also posts it, and the number sent is that of the asked section alone. With
// 40 shapes and 8 images, section 0 posts 40 and section 1 posts 8.
int SimplifyGalleryManager::itemsInSection(int section) {
    const int count = section == 0 ? regularShapeCount() : imageShapeCount();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolSearchResultsNotification), nullptr,
        {{QString::fromLatin1(kToolSearchResultsCountKey), QVariant::fromValue<qint64>(count)}});
    return count;
}

QString SimplifyGalleryManager::titleOfSection(int section) {
    return section == 1 ? QObject::tr("Images") : QString();
}

// The first equal item wins, and -1 means none.
int SimplifyGalleryManager::indexOfSimplifyObject(const ShapeGraphic& object) {
    for (int i = 0; i < m_items.size(); ++i)
        if (const auto& graphic = m_items[i]->docObject(); graphic && object.isEqualTo(*graphic))
            return i;
    return -1;
}

void SimplifyGalleryManager::itemClicked(const GalleryItemRef& item) {
    const auto tile = simplifyItem(item);
    if (!tile || !tile->docObject())
        return;
    if (m_delegate)
        m_delegate->syncStampPropertiesToGraphic(tile->docObject());
    setSelectionIndex(indexOfSimplifyObject(*tile->docObject()));
}

void SimplifyGalleryManager::propertyChanged() {
    // Several placeholders selected: no one tile stands for them.
    if (auto* tool = SimplifyTool::instance())
        if (const auto canvas = tool->paletteImageController();
            canvas && canvas->selectedObjects().size() >= 2) {
            setSelectionIndex(-1);
            return;
        }
    // A current object without an equal tile clears the selection through -1. With no current
    // object the selection stays as it was.
    const auto current = m_delegate ? m_delegate->currentObject() : nullptr;
    if (current)
        setSelectionIndex(indexOfSimplifyObject(*current));
}

void SimplifyGalleryManager::selectCorrectItem() {
    if (m_selection >= 0)
        return;
    // The settings are loaded before the delegate is asked for its current object.
    if (auto* tool = SimplifyTool::instance())
        tool->loadSettings();
    if (const auto current = m_delegate ? m_delegate->currentObject() : nullptr) {
        if (const int index = indexOfSimplifyObject(*current); index >= 0)
            setSelectionIndex(index);
        // A current placeholder that matches no tile ends here too, so the default below does not
        // replace it.
        return;
    }
    if (m_items.isEmpty())
        return;
    // No current placeholder: the first item (the rectangle in colour 1) becomes the tool's.
    const GalleryItemRef first = m_items.first();
    // The click waits for the event loop. By then the item or the manager may be gone, so both are
    // held weakly and checked before the raw pointer is used.
    QTimer::singleShot(
        0, QCoreApplication::instance(),
        [this, weak = std::weak_ptr<GalleryItem>(first), alive = std::weak_ptr<int>(m_alive)] {
            if (const auto item = weak.lock(); item && alive.lock())
                itemClicked(item);
        });
}

QMimeData* SimplifyGalleryManager::mimeDataForDrag(int arrangedIndex) {
    QMimeData* data = GalleryManager::mimeDataForDrag(arrangedIndex);
    if (!data || arrangedIndex < 0 || arrangedIndex >= m_items.size())
        return data;
    // The base class's objects entry is dropped and rebuilt from a copy, which leaves the tile's
    // own placeholder marked as a gallery one.
    data->removeFormat(PasteboardManager::objectsType());
    if (const auto graphic = m_items[arrangedIndex]->simplifyGraphic()) {
        // The copy joins the document it is dropped on: it brings no palette of its own.
        auto copy = graphic->copyAs<SimplifyGraphic>();
        copy->setDocumentToolData(std::nullopt);
        copy->setIsInGallery(false);
        data->setData(PasteboardManager::objectsType(), PasteboardManager::archivedObjects({copy}));
    }
    return data;
}

void SimplifyGalleryManager::refreshKeepingSelection() {
    // Only the tiles are drawn again: the tile stays selected without being clicked, since
    // a click would restyle the selected placeholders, an undo step the user never made (and
    // the one a following undo would take back instead of the palette change).
    reloadView();
}
