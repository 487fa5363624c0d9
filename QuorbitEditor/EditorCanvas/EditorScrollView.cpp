#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"

#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

EditorScrollView::EditorScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    m_view = new EditorImageView(this);
    setViewport(m_view);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool EditorScrollView::viewportEvent(QEvent* event) {
    // The view paints itself and takes the mouse and drops; the area only scrolls it. (The
    // area's own handlers would swallow a drag: it takes none.)
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return false;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void EditorScrollView::scrollContentsBy(int dx, int dy) {
    m_view->scrolledBy(dx, dy);
}

void EditorScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    m_view->resized();
    // The viewport's resizes come here too; only a change of the area itself is the window
    // being resized (the scroll bars coming and going change the viewport alone).
    const bool areaResized = size() != m_areaSize;
    m_areaSize = size();
    if (areaResized && m_view->inLiveResize() && !m_scrollersHidden) {
        m_horizontalPolicy = horizontalScrollBarPolicy();
        m_verticalPolicy = verticalScrollBarPolicy();
        m_scrollersHidden = true;
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void EditorScrollView::liveResizeDidEnd() {
    if (!m_scrollersHidden)
        return;
    m_scrollersHidden = false;
    setHorizontalScrollBarPolicy(m_horizontalPolicy);
    setVerticalScrollBarPolicy(m_verticalPolicy);
}

// The area has the keyboard focus for its view: the canvas takes the keys (the arrows nudge,
// they do not scroll); what it leaves goes on to the window.
void EditorScrollView::keyPressEvent(QKeyEvent* event) {
    m_view->handleKeyEvent(event);
}

void EditorScrollView::keyReleaseEvent(QKeyEvent* event) {
    m_view->handleKeyEvent(event);
}

void EditorScrollView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->accept();
        return;
    }
    const QPointF inWindow = m_view->mapTo(m_view->window(), event->position().toPoint()) +
                             (event->position() - event->position().toPoint());
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(EditorImageView::kEditorMouseScrolledNotification), this,
        {{QString::fromLatin1(EditorImageView::kEditorMouseScrolledLocation), inWindow},
         {QString::fromLatin1(EditorImageView::kEditorMouseZoomFactor), std::pow(1.1, steps)}});
    event->accept();
}
