/*
 * Shows a gallery manager's items as a wrapping field of cells and turns clicks, menus and drags
 * into calls on that manager. The model copies the manager's arranged objects on reload and, when
 * there is more than one section, slips in a header row before the second. From there on rows and
 * item indexes differ, so code crossing between view and manager has to convert them. Painting,
 * clicks, tooltips and menus build short-lived cell values from the manager, an item and its
 * selected state, and so share the same rules. setGalleryManager creates the model and must run
 * before cells can be shown.
 */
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
#include <algorithm>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// A five-pointed star in the square, filled or outlined.
void drawStar(QPainter& painter, const QRectF& square, bool filled, const QColor& colour) {
    QPainterPath star;
    const QPointF centre = square.center();
    // In a square 12 wide the points reach 6 from the centre and the notches 2.7.
    const double outer = square.width() / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, alternate between point and notch. The first is at -90
        // degrees, which is straight up because y grows downwards.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 ? inner : outer;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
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
    // QRect::right() is the last pixel inside the cell, so in a cell 60 wide starting at 0 the
    // star runs from 44 to 56.
    return QRectF(cell.right() - 15, cell.top() + 3, 12, 12);
}

} // namespace

// Cell values.

bool GalleryCollectionViewItem::deletable() const {
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    // The favorites tool rules out deletion even for an item that would allow it. Without a
    // delegate only the item decides.
    if (delegate && delegate->isOnFavoritesTool())
        return false;
    return m_item && m_item->isGalleryDeletable();
}

bool GalleryCollectionViewItem::canBeFavorited() const {
    auto* delegate = m_manager ? m_manager->delegate() : nullptr;
    // On the favorites tool the answer is true whatever the item says, so that a favorite can be
    // taken out again there. Elsewhere the tool and the item must both agree, and a new gallery
    // item does not qualify.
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
    // Outside the favorites tool a favorite carries its star all the time. On that tool, and for
    // items that are not favorites, the star appears only on the selected cell.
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
    // A favorite may come from another tool, so its tool's name goes on a line above the tooltip.
    // Only the literal is a format string, so a percent sign in the tool's name is left alone.
    return delegate->toolNameForObject(*m_item->docObject()) + QStringLiteral("\n%1").arg(tooltip);
}

QList<GalleryCollectionViewItem::MenuEntry>
GalleryCollectionViewItem::backgroundMenuEntries(GalleryManager* manager) {
    auto* delegate = manager ? manager->delegate() : nullptr;
    // An empty list makes showMenu open nothing.
    if (!delegate || delegate->isOnFavoritesTool())
        return {};
    return {{localized("Reset Default Quick Styles"),
             [delegate] { delegate->restoreDefaultGallery(); }}};
}

QList<GalleryCollectionViewItem::MenuEntry> GalleryCollectionViewItem::menuEntries() const {
    QList<MenuEntry> entries;
    // The actions capture these local copies rather than this cell value, so the entries can
    // outlive it.
    GalleryManager* manager = m_manager;
    const GalleryItemRef item = m_item;
    auto* delegate = manager ? manager->delegate() : nullptr;
    if (!item || !manager)
        return entries;
    // An effect has a menu of its own and returns early: favorites, search terms and deletable()
    // play no part in it. The reset entry is listed even without a delegate and then does nothing.
    if (item->isEffect()) {
        entries.append({localized("Reset Default Quick Effects"), [delegate] {
                            if (delegate)
                                delegate->restoreDefaultGallery();
                        }});
        // An entry with an empty title stands for a separator in showMenu.
        entries.append({QString(), {}});
        entries.append(
            {localized("Delete Quick Effect"), [manager, item] { manager->removeItem(item); }});
        return entries;
    }
    if (delegate && delegate->allowsQuickStyleReset())
        entries.append({localized("Reset Default Quick Styles"),
                        [delegate] { delegate->restoreDefaultGallery(); }});
    if (canBeFavorited()) {
        // This may be the first entry when no reset is offered; QMenu by default hides a separator
        // with nothing above it.
        entries.append({QString(), {}});
        entries.append({item->isFavorite() ? localized("Remove from Favorites")
                                           : localized("Add to Favorites"),
                        [manager, item] { manager->toggleFavorite(item); }});
    }
    if (item->hasSearchTerms())
        entries.append({localized("Edit Search Terms..."),
                        [manager, item] { manager->editSearchTermsForGalleryItem(item); }});
    if (deletable())
        entries.append(
            {localized("Delete Quick Style"), [manager, item] { manager->removeItem(item); }});
    return entries;
}

// Model.

int GalleryListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent has no children. The header counts as one row more than
    // the items.
    return parent.isValid() ? 0 : int(m_items.size()) + (m_headerRow >= 0 ? 1 : 0);
}

// With five items and the header at row 3, row 2 is item 2, row 3 is no item (-1) and row 4 is
// item 3. The range is not checked here; itemAt does that.
int GalleryListModel::itemIndexForRow(int row) const {
    if (m_headerRow < 0 || row < m_headerRow)
        return row;
    return row == m_headerRow ? -1 : row - 1;
}

// The inverse of itemIndexForRow for items: with the header at row 3, item 3 is at row 4. The
// result is never the header's own row.
int GalleryListModel::rowForItemIndex(int index) const {
    return m_headerRow >= 0 && index >= m_headerRow ? index + 1 : index;
}

GalleryItemRef GalleryListModel::itemAt(int row) const {
    const int index = itemIndexForRow(row);
    // The header row and rows out of range both end up as a null item, which callers have to
    // expect.
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QVariant GalleryListModel::data(const QModelIndex& index, int role) const {
    const GalleryItemRef item = itemAt(index.row());
    if (!item)
        return {};
    // The tooltip does not depend on the selection, so false will do for the selected state.
    if (role == Qt::ToolTipRole)
        return GalleryCollectionViewItem(m_manager, item, false).processedToolTip();
    if (role == Qt::DecorationRole)
        return item->dragImageRepresentation();
    return {};
}

void GalleryListModel::reload() {
    // Items and header change between the begin and end calls, so attached views never see a row
    // count that belongs to half of the change.
    beginResetModel();
    m_items = m_manager ? m_manager->arrangedObjects() : QList<GalleryItemRef>();
    m_headerRow = -1;
    m_headerTitle.clear();
    if (m_manager && m_manager->numberOfSections() > 1) {
        // The header follows the first section: three items there put it at row 3, none at row 0.
        // The clamp keeps it within the list if the section count and the items disagree. Only the
        // second section gets a header.
        m_headerRow = std::clamp(m_manager->itemsInSection(0), 0, int(m_items.size()));
        m_headerTitle = m_manager->titleOfSection(1);
    }
    endResetModel();
}

// View.

GalleryCollectionView::GalleryCollectionView(QWidget* parent)
    : DragDroppableCollectionView(parent) {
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
    // Half the spacing, since without a grid it counts twice: once in the size hint and once from
    // the view itself.
    setSpacing(kCellSpacing / 2);
    setGridSize(QSize(kCellSide + kCellSpacing, kCellSide + kCellSpacing));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new GalleryItemDelegate(this));
    setDragDelegate(this);
    // The observer below hears only later changes, so the current theme is applied here once.
    themeDidChange();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeDidChange(); });
}

void GalleryCollectionView::themeDidChange() {
    // Working on a copy of the palette leaves every role but the background as it was.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, KRKThemeManager::sharedInstance().mainPanelColor());
    setPalette(colours);
    viewport()->update();
}

GalleryCollectionView::~GalleryCollectionView() {
    // Another view may have registered with the manager since; in that case its registration must
    // stay.
    if (m_manager && m_manager->collectionView() == this)
        m_manager->setCollectionView(nullptr);
}

void GalleryCollectionView::setGalleryManager(GalleryManager* manager) {
    m_manager = manager;
    // The model is made once and kept, so a later call only points it at the new manager. A null
    // manager leaves it empty after the reload.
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
    // The model has to be reloaded first, because the layout step reads its new header row.
    if (m_model)
        m_model->reload();
    layOutForSections();
    viewport()->update();
}

void GalleryCollectionView::layOutForSections() {
    const bool sectioned = m_model && m_model->headerRow() >= 0;
    // Layout properties are touched only when a header appears or goes away, not on each reload.
    if (sectioned == m_sectioned)
        return;
    m_sectioned = sectioned;
    // Without a grid each cell takes its size hint plus the spacing: the grid's pitch again.
    setUniformItemSizes(!sectioned);
    // An empty size switches the grid off, which leaves room for the header's own size.
    setGridSize(sectioned ? QSize() : QSize(kCellSide + kCellSpacing, kCellSide + kCellSpacing));
}

QRect GalleryCollectionView::headerRect() const {
    return m_model && m_model->headerRow() >= 0
               ? visualRect(m_model->index(m_model->headerRow(), 0))
               : QRect();
}

// Takes an item index, not a row. A negative index or one past the end is ignored.
void GalleryCollectionView::scrollToIndex(int index) {
    const int row = m_model ? m_model->rowForItemIndex(index) : -1;
    if (m_model && index >= 0 && row < m_model->rowCount())
        scrollTo(m_model->index(row, 0));
}

QString GalleryCollectionView::dragType() const {
    return m_manager ? m_manager->dragMimeType() : QString();
}

int GalleryCollectionView::draggedRow(const QMimeData* data, const QObject* source) {
    // The second argument tells the manager whether the drag started in this very view.
    const GalleryItemRef item = m_manager ? m_manager->itemForDrop(data, source == this) : nullptr;
    const int index = item ? int(m_manager->arrangedObjects().indexOf(item)) : -1;
    // A dragged item that is not among the arranged objects has no row here, hence -1.
    return index >= 0 ? m_model->rowForItemIndex(index) : -1;
}

void GalleryCollectionView::moveObjectToArrangedObjectIndex(int row, int index) {
    // The two numbers need different conversions: the first is the row of an existing cell, the
    // second a place between cells.
    m_manager->moveObjectToArrangedObjectIndex(m_model->itemAt(row), itemIndexForInsertion(index));
}

int GalleryCollectionView::itemIndexForInsertion(int index) const {
    // The header takes a row of the model but no place among the items: a drop on it goes
    // where the second section starts.
    const int header = m_model ? m_model->headerRow() : -1;
    // With the header at row 3, places 3 and 4 both become item index 3, the start of the second
    // section, and place 5 becomes 4.
    return header >= 0 && index > header ? index - 1 : index;
}

int GalleryCollectionView::dropIndexAt(const QPoint& point) const {
    const int index = indexOfPoint(point);
    // A point on no cell means the end of the list. With five items and a header that is row 6,
    // converted to item index 5.
    return itemIndexForInsertion(index == kNotFound ? (m_model ? m_model->rowCount() : 0) : index);
}

void GalleryCollectionView::collectionViewClickedItem(int row, Qt::KeyboardModifiers) {
    if (!m_manager)
        return;
    const GalleryItemRef item = m_model->itemAt(row);
    // The header row has no item, so a click on it does nothing.
    if (!item)
        return;
    // A press on a temporary item's badge keeps it; on a star, flips the favourite.
    const QRect cell = visualRect(m_model->index(row, 0));
    // The call brings no position, so the pointer is read from the system at this moment.
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    // The selected state is taken before this click changes it. On an item that is not a favorite,
    // the first click therefore selects, and only a second one can hit the star.
    const GalleryCollectionViewItem values(
        m_manager, item, m_manager->selectionIndex() == m_model->itemIndexForRow(row));
    // Two pixels on each side make the 12-pixel star a target of 16. A hit ends here and does not
    // select the item.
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
    // exec blocks until the menu closes, so the menu can live on the stack and the chosen action
    // has run when this function returns.
    QMenu menu(this);
    for (const auto& entry : entries) {
        if (entry.title.isEmpty())
            menu.addSeparator();
        else
            menu.addAction(entry.title, this, entry.action);
    }
    menu.exec(globalPosition);
}

void GalleryCollectionView::collectionViewContextMenu(int row, const QPoint& globalPosition) {
    if (!m_manager)
        return;
    // On the header row the item is null, which yields no entries and so no menu.
    showMenu(GalleryCollectionViewItem(m_manager, m_model->itemAt(row),
                                       m_manager->selectionIndex() == m_model->itemIndexForRow(row))
                 .menuEntries(),
             globalPosition);
}

void GalleryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    // Any row, the header included, goes to the base class; the background menu belongs to the
    // empty space around the cells.
    if (indexAt(event->pos()).isValid()) {
        DragDroppableCollectionView::contextMenuEvent(event);
        return;
    }
    showMenu(GalleryCollectionViewItem::backgroundMenuEntries(m_manager), event->globalPos());
}

QMimeData* GalleryCollectionView::collectionViewMimeDataForDrag(int row) {
    const int index = m_model ? m_model->itemIndexForRow(row) : -1;
    // A null result for the header row means there is nothing to drag.
    return m_manager && index >= 0 ? m_manager->mimeDataForDrag(index) : nullptr;
}

int GalleryCollectionView::dragThreshold() const {
    return GalleryManager::kDragThreshold;
}

// The manager's updates are paused while the view is hidden; showEvent is the counterpart that
// resumes them, so the two must stay paired.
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

void GalleryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    GalleryManager* manager = m_view->galleryManager();
    const GalleryListModel* model = m_view->galleryModel();
    // Without a header headerRow() is -1, which no painted row can equal.
    if (index.row() == model->headerRow()) {
        painter->save();
        QFont font = painter->font();
        font.setPixelSize(11);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(KRKThemeManager::sharedInstance().textColor());
        // The text keeps 4 pixels free on either side, so it is shortened to the width less 8.
        painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(model->headerTitle(), Qt::ElideRight,
                                                            option.rect.width() - 8));
        painter->restore();
        return;
    }
    const GalleryItemRef item = model->itemAt(index.row());
    if (!item || !manager)
        return;
    // The same comparison decides in the click handler, so a star responds in the same states in
    // which it is drawn.
    const bool selected = manager->selectionIndex() == model->itemIndexForRow(index.row());
    const QRect cell = option.rect;
    painter->save();
    // The item draws from the origin, so the painter is moved to the cell. This must be undone
    // before the star, whose rectangle is in view coordinates.
    painter->translate(cell.topLeft());
    item->drawInRect(
        *painter, QRectF(0, 0, GalleryCollectionView::kCellSide, GalleryCollectionView::kCellSide),
        selected);
    painter->restore();
    const GalleryCollectionViewItem values(manager, item, selected);
    if (values.showFavoriteIcon())
        drawStar(*painter,
                 starRect(QRect(cell.topLeft(), QSize(GalleryCollectionView::kCellSide,
                                                      GalleryCollectionView::kCellSide))),
                 item->isFavorite(),
                 item->isFavorite() ? QColor(0xF5, 0xB8, 0x00)
                                    : KRKThemeManager::sharedInstance().textColor());
}

// Beyond the header's case, the width is held to at least 1, because a viewport narrower than its
// margins would otherwise give zero or less.
QSize GalleryItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The header spans the row, so the cells before it end their line and those after start one.
    if (index.row() == m_view->galleryModel()->headerRow())
        return QSize(std::max(1, m_view->viewport()->width() - 2 * m_view->spacing()),
                     GalleryCollectionView::kHeaderHeight);
    // With no grid in force the hint carries half of the cell spacing and the view adds the other
    // half: a spacing of 8 makes 4 and 4.
    if (m_view->galleryModel()->headerRow() >= 0)
        return QSize(GalleryCollectionView::kCellSide + m_view->spacing(),
                     GalleryCollectionView::kCellSide + m_view->spacing());
    return QSize(GalleryCollectionView::kCellSide, GalleryCollectionView::kCellSide);
}
