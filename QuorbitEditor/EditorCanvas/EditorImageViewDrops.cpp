// The canvas view's end of drag and drop, and where the pointer and the visible area are.
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"

#include "Platform/Desktop/MemoryPasteboard.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// The drag's data as a pasteboard the readers can read.
std::unique_ptr<Platform::MemoryPasteboard> pasteboardOf(const QMimeData& data) {
    auto pasteboard = std::make_unique<Platform::MemoryPasteboard>();
    pasteboard->declareTypes(data.formats(), {});
    for (const QString& format : data.formats())
        pasteboard->setData(data.data(format), format);
    return pasteboard;
}

} // namespace

std::optional<QPointF> EditorImageView::mouseLocationInView() const {
    const QPoint local = mapFromGlobal(QCursor::pos());
    if (!rect().contains(local))
        return std::nullopt;
    return viewPointForWidgetPoint(QPointF(local));
}

QRectF EditorImageView::visibleRect() const {
    return viewRectForWidgetRect(QRectF(rect()));
}

void EditorImageView::dragEnterEvent(QDragEnterEvent* event) {
    const auto pasteboard = pasteboardOf(*event->mimeData());
    const bool fromThisView = event->source() == this;
    if (m_controller &&
        ImageController::acceptsDrag(*pasteboard, fromThisView, event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void EditorImageView::dragMoveEvent(QDragMoveEvent* event) {
    // The operation chosen on entry holds for the whole drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void EditorImageView::dropEvent(QDropEvent* event) {
    const auto pasteboard = pasteboardOf(*event->mimeData());
    if (m_controller &&
        m_controller->dropStuff(*pasteboard, viewPointForWidgetPoint(event->position()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
