/*
 * Builds the canvas mask view when it is first asked for, hands back the cached one while
 * m_canvasMaskView is set, and passes autoscrolling on to the canvas view if there is one.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"

CanvasMaskView* ImageController::canvasMaskView() {
    if (m_canvasMaskView)
        return m_canvasMaskView;
    auto* widget = dynamic_cast<EditorImageView*>(m_view);
    if (widget) {
        // The canvas view owns it as its child.
        m_ownedCanvasMaskView.reset();
        m_canvasMaskView = new CanvasMaskView(widget, *this);
    } else {
        if (!m_ownedCanvasMaskView)
            m_ownedCanvasMaskView = std::make_unique<CanvasMaskView>(nullptr, *this);
        m_canvasMaskView = m_ownedCanvasMaskView.get();
    }
    // Rect and zoom are set here at creation only; a call that finds the cached view returns
    // before this point.
    m_canvasMaskView->setCanvasRect(canvasRect());
    if (m_view)
        m_canvasMaskView->setZoomLevel(m_view->zoomLevel());
    return m_canvasMaskView;
}

void ImageController::autoscroll(const CanvasInputEvent& event) {
    if (m_view)
        m_view->autoscroll(event.location);
}
