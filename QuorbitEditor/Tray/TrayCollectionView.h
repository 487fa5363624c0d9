#pragma once

#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include <QAbstractListModel>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <memory>

class TrayItem;
class TrayManager;

// The tray's items as a list model: one row per item in tray order, its thumbnail as the
// decoration, its tool tip, and whether it is selected.
class TrayCollectionViewItem : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SelectedRole = Qt::UserRole + 1, EditedRole, BadgeRole };

    explicit TrayCollectionViewItem(TrayManager& tray, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    std::shared_ptr<TrayItem> itemAt(int row) const;

private:
    TrayManager& m_tray;
};

// Draws one tray entry: the thumbnail at its own size, centred on whole points, inside a
// border of at least 55 × 55 points, transparent parts over a checkerboard, a blue ring
// around a selected entry, the format badge at the bottom right and the unsaved badge on the
// right edge.
class TrayItemView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMinimumBorder = 55;
    static constexpr QSize kItemSize{153, 100};

    using QStyledItemDelegate::QStyledItemDelegate;
    // The thumbnail's rectangle in an entry of `bounds`.
    static QRect imageRect(const QRect& bounds, const QSize& image);
    // The border: the thumbnail's rectangle grown to at least 55 × 55, centred.
    static QRect minBorderRect(const QRect& bounds, const QSize& image);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The strip of the tray under the canvas: the items in a row, clicks and Shift/Ctrl clicks,
// the context menus, files dragged in (opened in front) and items dragged out (their files).
class TrayCollectionView : public DragDroppableCollectionView, private DragDroppableCollectionViewDelegate {
    Q_OBJECT
public:
    explicit TrayCollectionView(TrayManager& tray, QWidget* parent = nullptr);
    ~TrayCollectionView() override;

    TrayCollectionViewItem& items() const { return *m_items; }
    // The menu of a right-click on the item at `row` (caller owns it).
    QMenu* contextMenuForRow(int row);

private:
    void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) override;
    void collectionViewContextMenu(int index, const QPoint& globalPosition) override;
    QMimeData* collectionViewMimeDataForDrag(int index) override;
    bool collectionViewCanDrop(const QMimeData* data) override;
    bool collectionViewDrop(const QMimeData* data) override;

    TrayManager& m_tray;
    TrayCollectionViewItem* m_items = nullptr;
};
