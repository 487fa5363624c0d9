/*
 * Builds a scroll view that fills the window, then a controller for its image view, and joins the
 * two in both directions. The destructor undoes the link.
 */
#include "QuorbitEditor/EditorCanvas/CanvasHostWindow.h"

#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QVBoxLayout>

CanvasHostWindow::CanvasHostWindow(std::shared_ptr<ImageDocument> document, const QSize& areaSize)
    : m_document(std::move(document)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scrollView = new EditorScrollView(this);
    layout->addWidget(m_scrollView);
    resize(areaSize);
    // Uses the member, since the constructor's parameter has been moved from.
    m_controller = ImageController::create(m_scrollView->imageView(), nullptr, m_document);
    m_scrollView->imageView()->setImageController(m_controller);
}

CanvasHostWindow::~CanvasHostWindow() {
    // The controller is shared and may outlive this window, whose child widgets are destroyed
    // after this body.
    if (m_controller)
        m_controller->setEditorImageView(nullptr);
}

EditorImageView* CanvasHostWindow::view() const {
    return m_scrollView->imageView();
}
