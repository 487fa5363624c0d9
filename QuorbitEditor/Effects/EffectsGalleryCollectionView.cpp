/*
 * Shows the gallery's effect styles as a grid of thumbnails and turns clicks and menu choices into
 * calls on the gallery's manager and controller. Cells for a combination not kept yet come first,
 * followed by the kept styles, so cell numbers and style numbers differ by the count of those
 * leading cells. Clicks, deletions and resets end in propertyChanged(), which rebuilds the cells
 * if the manager's lists changed, trims the thumbnails and finds the selected style again before
 * repainting.
 */
#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

namespace {

// Null for a missing item and for an item whose drawable is not an effect drawer; such items get
// no cell.
EffectDrawerRef drawerOfItem(const GalleryItemRef& item) {
    return item ? std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject())
                : nullptr;
}

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

constexpr int kMargin = 12;
constexpr int kSpacing = 8;

} // namespace

EffectsGalleryCollectionView::EffectsGalleryCollectionView(EffectsGalleryController& controller,
                                                           QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("EffectsGalleryCollectionView"));
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
    // Fills the cells at once, so the size hint and the first paint already have content.
    propertyChanged();
}

int EffectsGalleryCollectionView::cellCount() const {
    return int(m_cells.size());
}

// Cells run left to right, then down: index kColumns is the first cell of the second row.
QRect EffectsGalleryCollectionView::cellRect(int index) const {
    return QRect(kMargin + (index % kColumns) * (kCellSide + kSpacing),
                 kMargin + (index / kColumns) * (kCellSide + kSpacing), kCellSide, kCellSide);
}

// The margins and the gaps between cells belong to no cell and give -1.
int EffectsGalleryCollectionView::cellAt(const QPoint& point) const {
    for (int i = 0; i < cellCount(); ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

QSize EffectsGalleryCollectionView::sizeHint() const {
    // Rounds up, so a partly filled row counts in full: kColumns + 1 cells need two rows.
    const int rows = (cellCount() + kColumns - 1) / kColumns;
    return QSize(2 * kMargin + kColumns * kCellSide + kSpacing,
                 2 * kMargin + rows * (kCellSide + kSpacing));
}

// Draws a style once and then serves it from the cache, keyed by the drawer's address. The drawer
// must not be null, because it is dereferenced when there is no cached image.
QImage EffectsGalleryCollectionView::thumbnail(const EffectDrawerRef& drawer) {
    if (const auto found = m_thumbnails.constFind(drawer.get()); found != m_thumbnails.cend())
        return found->image;
    QImage cell(kCellSide, kCellSide, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is put into the cache and returned.
        QPainter painter(&cell);
        drawer->drawForGalleryInRect(painter, QRectF(0, 0, kCellSide, kCellSide));
    }
    m_thumbnails.insert(drawer.get(), {drawer, cell});
    return cell;
}

EffectDrawerRef EffectsGalleryCollectionView::drawerOfCell(int cell) const {
    return cell >= 0 && cell < m_cells.size()
               ? std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(
                     m_cells[cell]->drawableObject())
               : nullptr;
}

void EffectsGalleryCollectionView::propertyChanged() {
    m_controller.propertyChanged();
    GalleryManager& manager = m_controller.galleryManager();
    // Most changes only move the temporary item to another combination: the cells are laid out
    // again only when the manager's lists changed.
    if (manager.content() != m_seenContent || manager.tempGalleryItems() != m_seenTemporary) {
        m_seenContent = manager.content();
        m_seenTemporary = manager.tempGalleryItems();
        m_cells.clear();
        m_kept.clear();
        // A temporary item is shown only while the manager's content also holds it.
        for (const GalleryItemRef& item : m_seenTemporary)
            if (m_seenContent.contains(item) && drawerOfItem(item))
                m_cells.append(item);
        m_showsCurrent = !m_cells.isEmpty();
        for (const GalleryItemRef& item : std::as_const(m_seenContent))
            if (!item->isNewGalleryItem())
                if (const EffectDrawerRef drawer = drawerOfItem(item)) {
                    m_cells.append(item);
                    // m_kept runs parallel to the cells behind the temporary ones;
                    // styleIndexOfCell and the selection rely on that.
                    m_kept.append(drawer);
                }
        // The size hint depends on the number of cells, so the layout has to ask for it again.
        updateGeometry();
    }
    // Styles no longer shown let their thumbnails go (the temporary item's drawer changes with
    // each combination).
    if (m_thumbnails.size() > m_cells.size()) {
        // Trimming waits until there are more images than cells. With six cells and six images, a
        // new combination adds a seventh image when painted, and the next change drops the one no
        // longer shown.
        QHash<const EffectGalleryObjectDrawer*, Thumbnail> kept;
        for (int i = 0; i < m_cells.size(); ++i)
            if (const EffectDrawerRef drawer = drawerOfCell(i); m_thumbnails.contains(drawer.get()))
                kept.insert(drawer.get(), m_thumbnails.value(drawer.get()));
        m_thumbnails = kept;
    }
    const GalleryItemRef selected = manager.currentItem();
    // The selection is matched by drawer and stored as a style number, not a cell number. It is -1
    // when nothing is selected, when the current item is not kept yet, or when its drawer is not
    // among the kept ones.
    m_selected = selected && !selected->isNewGalleryItem()
                     ? int(m_kept.indexOf(drawerOfItem(selected)))
                     : -1;
    update();
}

// With seven cells and six kept styles there is one leading cell: cell 0 gives -1 and cell 3 gives
// style 2. A cell out of range also gives -1, so callers that need to tell the two apart check the
// cell number as well.
int EffectsGalleryCollectionView::styleIndexOfCell(int cell) const {
    if (cell < 0 || cell >= m_cells.size())
        return -1;
    const int temporary = int(m_cells.size() - m_kept.size());
    return cell < temporary ? -1 : cell - temporary;
}

void EffectsGalleryCollectionView::clicked(int cell) {
    if (cell < 0 || cell >= m_cells.size())
        return;
    GalleryManager& manager = m_controller.galleryManager();
    // Clicking a combination not kept yet keeps it; clicking a kept style hands the click to the
    // manager.
    if (m_cells[cell]->isNewGalleryItem())
        manager.lockInItem(m_cells[cell]);
    else
        manager.itemClicked(m_cells[cell]);
    propertyChanged();
}

void EffectsGalleryCollectionView::restoreDefaults() {
    m_controller.resetDefaultGalleryItems(EffectStylesDefaults::defaultItems());
    // Drops all images, so the restored styles are drawn afresh.
    m_thumbnails.clear();
    propertyChanged();
}

// A kept style offers its deletion; a combination not kept yet and the space between cells offer
// the reset instead. The menu deletes itself when it closes, so the caller just pops it up.
QMenu* EffectsGalleryCollectionView::menuForPoint(const QPoint& point) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int style = styleIndexOfCell(cellAt(point));
    if (cellAt(point) >= 0 && style >= 0) {
        // The style number is captured by value when the menu is built.
        menu->addAction(localized("Delete Style"), this, [this, style] {
            m_controller.removeItem(style);
            propertyChanged();
        });
        return menu;
    }
    menu->addAction(localized("Reset Default Quick Effects"), this, [this] { restoreDefaults(); });
    return menu;
}

void EffectsGalleryCollectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    painter.fillRect(rect(), theme.mainPanelColor());
    for (int i = 0; i < cellCount(); ++i) {
        const QRect cell = cellRect(i);
        const int style = styleIndexOfCell(i);
        const bool current = style < 0;
        painter.fillRect(cell, theme.darkPanelColor());
        painter.drawImage(cell.topLeft(), thumbnail(drawerOfCell(i)));
        if (current) {
            // A combination not kept yet: faded, with a plus to keep it.
            painter.fillRect(cell, QColor(255, 255, 255, 70));
            painter.setPen(QPen(theme.vistrelBlueColor(), 3));
            const QPoint c = cell.center();
            painter.drawLine(c - QPoint(10, 0), c + QPoint(10, 0));
            painter.drawLine(c - QPoint(0, 10), c + QPoint(0, 10));
        }
        if (!current && style == m_selected) {
            painter.setPen(QPen(theme.vistrelBlueColor(), 3));
            painter.setBrush(Qt::NoBrush);
            // The pen is 3 wide and centred on its path, so moving the path in by 1.5 keeps the
            // frame inside the cell.
            painter.drawRoundedRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        }
    }
}

void EffectsGalleryCollectionView::mousePressEvent(QMouseEvent* event) {
    // A click beside the cells passes -1, which clicked() ignores.
    if (event->button() == Qt::LeftButton)
        clicked(cellAt(event->position().toPoint()));
}

void EffectsGalleryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    menuForPoint(event->pos())->popup(event->globalPos());
}

bool EffectsGalleryCollectionView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int cell = cellAt(help->pos());
        const int style = styleIndexOfCell(cell);
        if (cell >= 0 && style >= 0)
            QToolTip::showText(help->globalPos(), m_cells[cell]->tooltipForDocumentObject(), this);
        else if (cell >= 0)
            QToolTip::showText(help->globalPos(), localized("Add to Effect Styles"), this);
        else
            QToolTip::hideText();
        // Tooltip events end here, even where there is nothing to show; other events go on to
        // QWidget.
        return true;
    }
    return QWidget::event(event);
}
