#pragma once

#include <QListView>
#include <QPoint>
#include <QPointer>

#include <limits>

class QMimeData;
class QTimer;

// What a collection view asks of its owner: what clicks, right-clicks and drags of its items
// mean, and whether drops from elsewhere are taken.
class DragDroppableCollectionViewDelegate {
public:
    virtual ~DragDroppableCollectionViewDelegate() = default;
    // A click released on the item it was pressed on (a double-click is two clicks).
    virtual void collectionViewClickedItem(int index, Qt::KeyboardModifiers modifiers) = 0;
    virtual void collectionViewContextMenu(int index, const QPoint& globalPosition) {
        (void)index;
        (void)globalPosition;
    }
    // What a drag of the item carries; none starts no drag.
    virtual QMimeData* collectionViewMimeDataForDrag(int index) {
        (void)index;
        return nullptr;
    }
    // How far the pointer moves, in points, before a press becomes a drag: a move of at least
    // this far starts it.
    virtual int dragThreshold() const { return 20; }
    // What a drag offers its receiver; copy unless the view also takes its own items back in
    // as moves (a receiver's choice outside these is turned into the drag's default, copy).
    virtual Qt::DropActions dragActions() const { return Qt::CopyAction; }
    // The private type under which the view's own items travel while dragged; a drop of it
    // reorders them. None: the view's items are not reordered.
    virtual QString dragType() const { return {}; }
    // The row a drop of the private type carries, or -1 when it names none of this view's
    // items (an identifier outlives its drag and means nothing in another view).
    virtual int draggedRow(const QMimeData* data, const QObject* source) {
        (void)data;
        (void)source;
        return -1;
    }
    // Moves the item at `row` to the insertion index `index` (counted before the move).
    virtual void moveObjectToArrangedObjectIndex(int row, int index) {
        (void)row;
        (void)index;
    }
    // Drops of what another view or program drags here (own items never count).
    virtual bool collectionViewCanDrop(const QMimeData* data) {
        (void)data;
        return false;
    }
    virtual bool collectionViewDrop(const QMimeData* data) {
        (void)data;
        return false;
    }
};

// A list view of items laid out in a row or grid (virtualised: only visible items are
// painted) whose clicks, drags and drops its delegate decides. The selection is the model's,
// drawn by the item delegate; the view's own selection stays unused.
class DragDroppableCollectionView : public QListView {
    Q_OBJECT
public:
    explicit DragDroppableCollectionView(QWidget* parent = nullptr);

    void setDragDelegate(DragDroppableCollectionViewDelegate* delegate) { m_delegate = delegate; }
    DragDroppableCollectionViewDelegate* dragDelegate() const { return m_delegate; }
    // Whether a move from `from` to `to` starts a drag under the delegate's threshold.
    static bool movedBeyondThreshold(const QPoint& from, const QPoint& to, int threshold);

    // What indexOfPoint answers away from every item: after the last one.
    static constexpr int kNotFound = std::numeric_limits<int>::max();
    // Where an item dropped at `point` (viewport coordinates) goes: before the item under it,
    // or after it right of its middle; kNotFound away from every item.
    int indexOfPoint(const QPoint& point) const;
    // The insertion index a drag of the view's own type is over; -1 when none is.
    int dragInProgressLocation() const { return m_dragInProgress ? m_dragInProgressLocation : -1; }
    // While an item of the view is dragged out, near the top or bottom edge: one step of
    // scrolling that way.
    void customAutoscroll();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool acceptsDrop(const QDropEvent* event) const;
    bool carriesOwnType(const QDropEvent* event) const;
    void endDragInProgress();

    DragDroppableCollectionViewDelegate* m_delegate = nullptr;
    QPoint m_pressPosition;
    int m_pressedIndex = -1;
    bool m_readyForDrag = false;
    bool m_dragging = false;
    // A drag of the view's own items is over it (or started here): the marker shows at the
    // insertion index.
    bool m_dragInProgress = false;
    int m_dragInProgressLocation = -1;
    QTimer* m_scrollTimer = nullptr;
};
