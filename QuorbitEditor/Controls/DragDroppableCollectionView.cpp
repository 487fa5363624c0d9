/*
 * Turns mouse input on a list view into clicks, context menus and outgoing drags for a delegate,
 * and incoming drags into reorders or foreign drops. A press records the position and row, a move
 * past the threshold runs the drag to its end inside mouseMoveEvent, and a release without a drag
 * reports a click. Incoming events test for the view's own drag type first and ask the delegate
 * about other data only after that. Each own-type move stores an insertion index, which paintEvent
 * draws as a marker until endDragInProgress clears it.
 */
#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

DragDroppableCollectionView::DragDroppableCollectionView(QWidget* parent) : QListView(parent) {
    // Selection and the built-in drag start are switched off because the mouse handlers below do
    // both jobs through the delegate.
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Qt may now measure one item and reuse its size for the rest, so the items must all have the
    // same size.
    setUniformItemSizes(true);
    // With tracking on, moves also arrive while no button is held, which is why mouseMoveEvent
    // checks the buttons.
    setMouseTracking(true);
}

bool DragDroppableCollectionView::movedBeyondThreshold(const QPoint& from, const QPoint& to,
                                                       int threshold) {
    const QPoint delta = to - from;
    // Straight-line distance, limit included: with a threshold of 20, a move of (12, 16) measures
    // exactly 20 and starts a drag, while (12, 15) measures about 19.2 and does not.
    return std::hypot(double(delta.x()), double(delta.y())) >= double(threshold);
}

void DragDroppableCollectionView::mousePressEvent(QMouseEvent* event) {
    m_pressPosition = event->position().toPoint();
    const QModelIndex index = indexAt(m_pressPosition);
    m_pressedIndex = index.isValid() ? index.row() : -1;
    // Other buttons still record the pressed row but never arm a drag.
    m_readyForDrag = event->button() == Qt::LeftButton && m_pressedIndex >= 0;
    m_dragging = false;
    event->accept();
}

void DragDroppableCollectionView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_readyForDrag || !m_delegate || !(event->buttons() & Qt::LeftButton)) {
        QListView::mouseMoveEvent(event);
        return;
    }
    if (!movedBeyondThreshold(m_pressPosition, event->position().toPoint(),
                              m_delegate->dragThreshold()))
        return;
    // Disarmed before the delegate is asked, so a null payload is not requested again during this
    // press. m_dragging is then still false, and a release on the same item counts as a click.
    m_readyForDrag = false;
    QMimeData* data = m_delegate->collectionViewMimeDataForDrag(m_pressedIndex);
    if (!data)
        return;
    m_dragging = true;
    m_dragInProgress = true;
    // Qt's own autoscroll runs only from its drag handlers, which these replace.
    if (!m_scrollTimer) {
        m_scrollTimer = new QTimer(this);
        m_scrollTimer->setInterval(100);
        connect(m_scrollTimer, &QTimer::timeout, this,
                &DragDroppableCollectionView::customAutoscroll);
    }
    // exec() returns only once the drag is over, so the timer has to be running before it.
    m_scrollTimer->start();
    // The QDrag takes ownership of the mime data.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QModelIndex index = model() ? model()->index(m_pressedIndex, 0) : QModelIndex();
    const QVariant picture = index.isValid() ? index.data(Qt::DecorationRole) : QVariant();
    if (picture.canConvert<QImage>()) {
        const QImage image = picture.value<QImage>();
        if (!image.isNull()) {
            drag->setPixmap(QPixmap::fromImage(image));
            drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
        }
    }
    // Copy is the default action, so it is added to whatever the delegate offers.
    drag->exec(m_delegate->dragActions() | Qt::CopyAction, Qt::CopyAction);
    m_scrollTimer->stop();
    m_dragging = false;
    // Cleaned up here as well, so that the state does not depend on a release event reaching the
    // view after the drag.
    endDragInProgress();
}

// Polls the cursor on each timer tick, so scrolling goes on while the pointer rests. In a viewport
// 200 high with a margin of 16, y below 16 scrolls up and y above 183 scrolls down, even beyond
// those edges; leaving by the left or right side stops it. The scroll bar limits the value to its
// own range.
void DragDroppableCollectionView::customAutoscroll() {
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const QRect bounds = viewport()->rect();
    if (pointer.x() <= bounds.left() || pointer.x() >= bounds.right())
        return;
    QScrollBar* bar = verticalScrollBar();
    const int step = std::max(bar->singleStep(), 10);
    if (pointer.y() < bounds.top() + autoScrollMargin())
        bar->setValue(bar->value() - step);
    else if (pointer.y() > bounds.bottom() - autoScrollMargin())
        bar->setValue(bar->value() + step);
}

int DragDroppableCollectionView::indexOfPoint(const QPoint& point) const {
    const QModelIndex target = indexAt(point);
    if (!target.isValid())
        return kNotFound;
    const QRect frame = visualRect(target);
    // Only x decides the side. For row 3 at x 100 with width 80, a point at 140 gives 3 and one at
    // 141 gives 4.
    return point.x() > frame.x() + frame.width() * 0.5 ? target.row() + 1 : target.row();
}

void DragDroppableCollectionView::endDragInProgress() {
    m_dragInProgress = false;
    m_dragInProgressLocation = -1;
    viewport()->update();
}

void DragDroppableCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the reset below, since a release that ends a drag must not count as a click.
    const bool wasDragging = m_dragging;
    m_readyForDrag = false;
    m_dragging = false;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && !wasDragging && m_delegate && index.isValid() &&
        index.row() == m_pressedIndex)
        m_delegate->collectionViewClickedItem(index.row(), event->modifiers());
    if (m_scrollTimer)
        m_scrollTimer->stop();
    endDragInProgress();
}

// Qt delivers the second press as a double-click event, so it needs the same bookkeeping for the
// next release to report a click.
void DragDroppableCollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click is a second click.
    mousePressEvent(event);
}

void DragDroppableCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (m_delegate && index.isValid())
        m_delegate->collectionViewContextMenu(index.row(), event->globalPos());
}

bool DragDroppableCollectionView::acceptsDrop(const QDropEvent* event) const {
    // What this view drags out never comes back in as a drop.
    if (event->source() == this)
        return false;
    return m_delegate && m_delegate->collectionViewCanDrop(event->mimeData());
}

// Tests the format and not the source, so another view's drag of the same type passes too;
// draggedRow settles whether it names a row here. A true result implies a non-null delegate, which
// dropEvent relies on.
bool DragDroppableCollectionView::carriesOwnType(const QDropEvent* event) const {
    const QString type = m_delegate ? m_delegate->dragType() : QString();
    return !type.isEmpty() && event->mimeData() && event->mimeData()->hasFormat(type);
}

void DragDroppableCollectionView::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesOwnType(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        viewport()->update();
    } else if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDroppableCollectionView::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesOwnType(event)) {
        m_dragInProgress = true;
        // Away from the items this stores kNotFound, which paintEvent shows as a marker after the
        // last item.
        m_dragInProgressLocation = indexOfPoint(event->position().toPoint());
        viewport()->update();
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDroppableCollectionView::dragLeaveEvent(QDragLeaveEvent* event) {
    endDragInProgress();
    event->accept();
}

void DragDroppableCollectionView::dropEvent(QDropEvent* event) {
    if (carriesOwnType(event)) {
        const int row = m_delegate->draggedRow(event->mimeData(), event->source());
        int index = indexOfPoint(event->position().toPoint());
        // kNotFound becomes the row count, so with 10 items the drop goes to insertion index 10,
        // the end.
        if (index == kNotFound)
            index = model() ? model()->rowCount() : 0;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The marker goes before the move, while its index still matches the old order.
        endDragInProgress();
        if (row >= 0)
            m_delegate->moveObjectToArrangedObjectIndex(row, index);
        return;
    }
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_delegate->collectionViewDrop(event->mimeData());
}

void DragDroppableCollectionView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!m_dragInProgress || m_dragInProgressLocation < 0 || !model())
        return;
    // A pin at the insertion index: a round head on the item's top, its line down the edge.
    const int location = m_dragInProgressLocation;
    const int count = model()->rowCount();
    // With 5 items, location 5 or kNotFound marks the right edge of row 4, while location 2 marks
    // the left edge of row 2.
    const bool after = location > count - 1;
    const int k = after ? count - 1 : location;
    const QModelIndex index = k >= 0 ? model()->index(k, 0) : QModelIndex();
    const QRectF frame = index.isValid() ? QRectF(visualRect(index)) : QRectF();
    const qreal x = after ? frame.x() + frame.width() : frame.x() + 2;
    QPainterPath path;
    path.addEllipse(QRectF(x - 1.5, frame.y() + 2, 3, 3));
    path.moveTo(x, frame.y() + 5);
    path.lineTo(x, frame.y() + frame.height());
    // Unsmoothed, so the line keeps to one column of pixels.
    QPainter painter(viewport());
    painter.fillPath(path, Qt::white);
    painter.strokePath(path, QPen(KRKThemeManager::sharedInstance().vistrelBlueColor(), 1));
}
