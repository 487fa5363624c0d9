#include "QuorbitEditor/Galleries/GalleryCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// A five-pointed star in the square, filled or outlined.
void drawStar(QPainter& painter, const QRectF& square, bool filled, const QColor& colour) {
    QPainterPath star;
    const QPointF centre = square.center();
    const double outer = square.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 ? inner : outer;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    painter.drawPath(star);
    painter.restore();
}

QRectF starRect(const QRect& cell) {
    return QRectF(cell.right() - 15, cell.top() + 3, 12, 12);
}

} // namespace

// Cell values.

bool GalleryCollectionViewItem::deletable() const {
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    if (delegate && delegate->isOnFavoritesTool())
        return false;
    return m_item && m_item->isGalleryDeletable();
}

bool GalleryCollectionViewItem::canBeFavorited() const {
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    const bool onFavorites = delegate && delegate->isOnFavoritesTool();
    if (delegate && delegate->currentToolCanBeFavorited() && m_item && m_item->canBeFavorited() &&
        !m_item->isNewGalleryItem())
        return true;
    return onFavorites;
}

bool GalleryCollectionViewItem::showFavoriteIcon() const {
    if (!m_item || m_item->isEffect())
        return false;
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    const bool onFavorites = delegate && delegate->isOnFavoritesTool();
    if (m_item->isFavorite() && !onFavorites)
        return true;
    return canBeFavorited() && m_selected;
}

QString GalleryCollectionViewItem::processedToolTip() const {
    if (!m_item)
        return {};
    const QString tooltip = m_item->tooltipForDocumentObject();
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    if (!m_item->isFavorite() || !delegate || !m_item->docObject())
        return tooltip;
    return delegate->toolNameForObject(*m_item->docObject()) + QStringLiteral("\n%1").arg(tooltip);
}

QList<GalleryCollectionViewItem::MenuEntry> GalleryCollectionViewItem::backgroundMenuEntries(GalleryManager* manager) {
    auto* delegate = manager ? manager->delegate() : nullptr;
    if (!delegate || delegate->isOnFavoritesTool())
        return {};
    return {{localized("Reset Default Quick Styles"), [delegate] { delegate->restoreDefaultGallery(); }}};
}

QList<GalleryCollectionViewItem::MenuEntry> GalleryCollectionViewItem::menuEntries() const {
    QList<MenuEntry> entries;
    GalleryManager* manager = m_manager;
    const GalleryItemRef item = m_item;
    auto* delegate = manager ? manager->delegate() : nullptr;
    if (!item || !manager)
        return entries;
    if (item->isEffect()) {
        entries.append({localized("Reset Default Quick Effects"), [delegate] {
                            if (delegate)
                                delegate->restoreDefaultGallery();
                        }});
        entries.append({QString(), {}});
        entries.append({localized("Delete Quick Effect"), [manager, item] { manager->removeItem(item); }});
        return entries;
    }
    if (delegate && delegate->allowsQuickStyleReset())
        entries.append({localized("Reset Default Quick Styles"), [delegate] { delegate->restoreDefaultGallery(); }});
    if (canBeFavorited()) {
        entries.append({QString(), {}});
        entries.append({item->isFavorite() ? localized("Remove from Favorites") : localized("Add to Favorites"),
                        [manager, item] { manager->toggleFavorite(item); }});
    }
    if (item->hasSearchTerms())
        entries.append({localized("Edit Search Terms..."), [manager, item] { manager->editSearchTermsForGalleryItem(item); }});
    if (deletable())
        entries.append({localized("Delete Quick Style"), [manager, item] { manager->removeItem(item); }});
    return entries;
}

// Model.

int GalleryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

GalleryItemRef GalleryListModel::itemAt(int row) const {
    return row >= 0 && row < m_items.size() ? m_items[row] : nullptr;
}

QVariant GalleryListModel::data(const QModelIndex& index, int role) const {
    const GalleryItemRef item = itemAt(index.row());
    if (!item)
        return {};
    if (role == Qt::ToolTipRole)
        return GalleryCollectionViewItem(m_manager, item, false).processedToolTip();
    if (role == Qt::DecorationRole)
        return item->dragImageRepresentation();
    return {};
}

void GalleryListModel::reload() {
    beginResetModel();
    m_items = m_manager ? m_manager->arrangedObjects() : QList<GalleryItemRef>();
    endResetModel();
}

// View.

GalleryCollectionView::GalleryCollectionView(QWidget* parent) : DragDroppableCollectionView(parent) {
    setObjectName(QStringLiteral("GalleryCollectionView"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // A static list view's viewport refuses drops, which sends every drag over the cells to the
    // scroll area, where Qt drops it unseen: the viewport takes them again, and the view's own
    // handlers decide.
    viewport()->setAcceptDrops(true);
    setSpacing(kCellSpacing / 2);
    setGridSize(QSize(kCellSide + kCellSpacing, kCellSide + kCellSpacing));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new GalleryItemDelegate(this));
    setDragDelegate(this);
    themeDidChange();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeDidChange(); });
}

void GalleryCollectionView::themeDidChange() {
    QPalette colours = palette();
    colours.setColor(QPalette::Base, KRKThemeManager::sharedInstance().mainPanelColor());
    setPalette(colours);
    viewport()->update();
}

GalleryCollectionView::~GalleryCollectionView() {
    if (m_manager && m_manager->collectionView() == this)
        m_manager->setCollectionView(nullptr);
}

void GalleryCollectionView::setGalleryManager(GalleryManager* manager) {
    m_manager = manager;
    if (!m_model) {
        m_model = new GalleryListModel(manager, this);
        setModel(m_model);
    }
    m_model->setManager(manager);
    if (manager)
        manager->setCollectionView(this);
    reloadData();
}

void GalleryCollectionView::reloadData() {
    if (m_model)
        m_model->reload();
    viewport()->update();
}

void GalleryCollectionView::scrollToIndex(int index) {
    if (m_model && index >= 0 && index < m_model->rowCount())
        scrollTo(m_model->index(index, 0));
}

int GalleryCollectionView::dropIndexAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return m_model ? m_model->rowCount() : 0;
    const QRect cell = visualRect(index);
    return point.x() > cell.center().x() ? index.row() + 1 : index.row();
}

bool GalleryCollectionView::ownDrop(const QDropEvent* event) const {
    return m_manager && m_manager->itemForDrop(event->mimeData(), event->source() == this);
}

void GalleryCollectionView::dragEnterEvent(QDragEnterEvent* event) {
    if (ownDrop(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    DragDroppableCollectionView::dragEnterEvent(event);
}

void GalleryCollectionView::dragMoveEvent(QDragMoveEvent* event) {
    if (ownDrop(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    DragDroppableCollectionView::dragMoveEvent(event);
}

void GalleryCollectionView::dropEvent(QDropEvent* event) {
    // Only a drag of this gallery with an id it gave out moves an item; anything else is refused
    // by the base (which takes nothing from elsewhere).
    const GalleryItemRef item = m_manager ? m_manager->itemForDrop(event->mimeData(), event->source() == this) : nullptr;
    if (!item) {
        DragDroppableCollectionView::dropEvent(event);
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_manager->moveObjectToArrangedObjectIndex(item, dropIndexAt(event->position().toPoint()));
}

void GalleryCollectionView::collectionViewClickedItem(int index, Qt::KeyboardModifiers) {
    if (!m_manager)
        return;
    const GalleryItemRef item = m_model->itemAt(index);
    if (!item)
        return;
    // A press on a temporary item's badge keeps it; on a star, flips the favourite.
    const QRect cell = cellRect(index);
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const GalleryCollectionViewItem values(m_manager, item, m_manager->selectionIndex() == index);
    if (values.showFavoriteIcon() && starRect(cell).adjusted(-2, -2, 2, 2).contains(pointer)) {
        m_manager->toggleFavorite(item);
        return;
    }
    if (item->isNewGalleryItem() && QRect(cell.topLeft(), QSize(16, 16)).contains(pointer)) {
        m_manager->lockInItem(item);
        return;
    }
    m_manager->itemClicked(item);
    m_manager->selectItem(item);
}

void GalleryCollectionView::showMenu(const QList<GalleryCollectionViewItem::MenuEntry>& entries,
                                     const QPoint& globalPosition) {
    if (entries.isEmpty())
        return;
    QMenu menu(this);
    for (const auto& entry : entries) {
        if (entry.title.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(entry.title, this, entry.action);
    }
    menu.exec(globalPosition);
}

void GalleryCollectionView::collectionViewContextMenu(int index, const QPoint& globalPosition) {
    if (!m_manager)
        return;
    showMenu(GalleryCollectionViewItem(m_manager, m_model->itemAt(index), m_manager->selectionIndex() == index)
                 .menuEntries(),
             globalPosition);
}

void GalleryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    if (indexAt(event->pos()).isValid()) {
        DragDroppableCollectionView::contextMenuEvent(event);
        return;
    }
    showMenu(GalleryCollectionViewItem::backgroundMenuEntries(m_manager), event->globalPos());
}

QMimeData* GalleryCollectionView::collectionViewMimeDataForDrag(int index) {
    return m_manager ? m_manager->mimeDataForDrag(index) : nullptr;
}

int GalleryCollectionView::dragThreshold() const {
    return GalleryManager::kDragThreshold;
}

void GalleryCollectionView::hideEvent(QHideEvent* event) {
    if (m_manager)
        m_manager->disableUpdates();
    DragDroppableCollectionView::hideEvent(event);
}

void GalleryCollectionView::showEvent(QShowEvent* event) {
    if (m_manager)
        m_manager->enableUpdates();
    DragDroppableCollectionView::showEvent(event);
}

// Cells.

void GalleryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    GalleryManager* manager = m_view->galleryManager();
    const GalleryItemRef item = m_view->galleryModel()->itemAt(index.row());
    if (!item || !manager)
        return;
    const bool selected = manager->selectionIndex() == index.row();
    const QRect cell = option.rect;
    painter->save();
    painter->translate(cell.topLeft());
    item->drawInRect(*painter, QRectF(0, 0, GalleryCollectionView::kCellSide, GalleryCollectionView::kCellSide),
                     selected);
    painter->restore();
    const GalleryCollectionViewItem values(manager, item, selected);
    if (values.showFavoriteIcon())
        drawStar(*painter, starRect(QRect(cell.topLeft(), QSize(GalleryCollectionView::kCellSide,
                                                                  GalleryCollectionView::kCellSide))),
                 item->isFavorite(), item->isFavorite() ? QColor(0xF5, 0xB8, 0x00) : KRKThemeManager::sharedInstance().textColor());
}

QSize GalleryItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(GalleryCollectionView::kCellSide, GalleryCollectionView::kCellSide);
}
