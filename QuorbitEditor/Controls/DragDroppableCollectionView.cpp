#include "QuorbitEditor/Controls/DragDroppableCollectionView.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>

#include <cmath>

DragDroppableCollectionView::DragDroppableCollectionView(QWidget* parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setUniformItemSizes(true);
    setMouseTracking(true);
}

bool DragDroppableCollectionView::movedBeyondThreshold(const QPoint& from, const QPoint& to,
                                                       int threshold) {
    const QPoint delta = to - from;
    return std::hypot(double(delta.x()), double(delta.y())) >= double(threshold);
}

void DragDroppableCollectionView::mousePressEvent(QMouseEvent* event) {
    m_pressPosition = event->position().toPoint();
    const QModelIndex index = indexAt(m_pressPosition);
    m_pressedIndex = index.isValid() ? index.row() : -1;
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
    m_readyForDrag = false;
    QMimeData* data = m_delegate->collectionViewMimeDataForDrag(m_pressedIndex);
    if (!data)
        return;
    m_dragging = true;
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
    drag->exec(m_delegate->dragActions() | Qt::CopyAction, Qt::CopyAction);
    m_dragging = false;
}

void DragDroppableCollectionView::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasDragging = m_dragging;
    m_readyForDrag = false;
    m_dragging = false;
    if (event->button() != Qt::LeftButton || wasDragging || !m_delegate)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == m_pressedIndex)
        m_delegate->collectionViewClickedItem(index.row(), event->modifiers());
}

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

void DragDroppableCollectionView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDroppableCollectionView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDroppableCollectionView::dropEvent(QDropEvent* event) {
    if (!acceptsDrop(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_delegate->collectionViewDrop(event->mimeData());
}
