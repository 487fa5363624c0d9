#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>

class GalleryManager;
class QMenu;

// What one cell of a gallery offers, worked out from its item, the manager and the tool in use.
class GalleryCollectionViewItem {
public:
    GalleryCollectionViewItem(GalleryManager* manager, GalleryItemRef item, bool selected)
        : m_manager(manager), m_item(std::move(item)), m_selected(selected) {}

    const GalleryItemRef& representedGalleryItem() const { return m_item; }
    bool isSelected() const { return m_selected; }
    bool deletable() const;
    bool canBeFavorited() const;
    bool showFavoriteIcon() const;
    // The item's own tooltip; a favourite's starts with its tool's name on a line of its own.
    QString processedToolTip() const;

    // The context menu, entries in order (a separator has an empty title).
    struct MenuEntry {
        QString title;
        std::function<void()> action;
    };
    QList<MenuEntry> menuEntries() const;
    static QList<MenuEntry> backgroundMenuEntries(GalleryManager* manager);

private:
    GalleryManager* m_manager;
    GalleryItemRef m_item;
    bool m_selected;
};

// The arranged items of a manager, for the list view. With a second section, one more row
// stands before its first item: the section's header, which holds no item; rows and item
// indices differ from there on.
class GalleryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit GalleryListModel(GalleryManager* manager, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_manager(manager) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reload();
    void setManager(GalleryManager* manager) { m_manager = manager; }
    GalleryItemRef itemAt(int row) const;
    // -1 without a second section.
    int headerRow() const { return m_headerRow; }
    const QString& headerTitle() const { return m_headerTitle; }
    // The arranged index of a row's item, -1 for the header; and back.
    int itemIndexForRow(int row) const;
    int rowForItemIndex(int index) const;

private:
    GalleryManager* m_manager;
    QList<GalleryItemRef> m_items;
    int m_headerRow = -1;
    QString m_headerTitle;
};

// The gallery: its manager's arranged items in 56 × 56 cells (the ring of the selected one, a
// temporary item faded, the star of a favourite), clicks that apply a style on release,
// reordering by drag inside it, drags of a style out onto the canvas and the context menus.
// It never takes the keyboard focus.
class GalleryCollectionView : public DragDroppableCollectionView,
                              private DragDroppableCollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr int kCellSide = 56;
    static constexpr int kCellSpacing = 4;
    static constexpr int kHeaderHeight = 20;

    explicit GalleryCollectionView(QWidget* parent = nullptr);
    ~GalleryCollectionView() override;
    void setGalleryManager(GalleryManager* manager);
    GalleryManager* galleryManager() const { return m_manager; }
    GalleryListModel* galleryModel() const { return m_model; }

    void reloadData();
    void scrollToIndex(int index);
    // Where a drop at a point of the viewport goes among the items: before the item under it,
    // after it on its right half, after the last item below them.
    int dropIndexAt(const QPoint& point) const;
    QRect cellRect(int index) const {
        return visualRect(m_model->index(m_model->rowForItemIndex(index), 0));
    }
    // The header of the second section, empty without one.
    QRect headerRect() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Rows of the model, which the header shifts from arranged indices.
    void collectionViewClickedItem(int row, Qt::KeyboardModifiers modifiers) override;
    void collectionViewContextMenu(int row, const QPoint& globalPosition) override;
    QMimeData* collectionViewMimeDataForDrag(int row) override;
    int dragThreshold() const override;
    // A style dragged within the gallery moves; onto the canvas it is copied.
    Qt::DropActions dragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    // Only a drag of this gallery with an id it gave out moves an item.
    QString dragType() const override;
    int draggedRow(const QMimeData* data, const QObject* source) override;
    void moveObjectToArrangedObjectIndex(int row, int index) override;
    // The items' index of an insertion index among the model's rows.
    int itemIndexForInsertion(int index) const;
    void showMenu(const QList<GalleryCollectionViewItem::MenuEntry>& entries,
                  const QPoint& globalPosition);

    void themeDidChange();
    // The fixed grid, or with a header (which a grid cannot hold at full width) the cells'
    // own sizes at the same pitch.
    void layOutForSections();

    GalleryManager* m_manager = nullptr;
    bool m_sectioned = false;
    GalleryListModel* m_model = nullptr;
    Platform::ObserverToken m_themeObservation;
};

// Draws one cell: the item's own drawing, then the star of a favourite.
class GalleryItemDelegate : public QStyledItemDelegate {
public:
    explicit GalleryItemDelegate(GalleryCollectionView* view)
        : QStyledItemDelegate(view), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    GalleryCollectionView* m_view;
};
