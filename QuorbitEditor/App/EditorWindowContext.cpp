/*
 * Answers queries from the window on request and caches nothing, so a caller gets null when no
 * matching canvas, tool controller or image document is current.
 */
#include "QuorbitEditor/App/EditorWindowContext.h"

#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

std::shared_ptr<ImageController> EditorWindowContext::currentImageController() const {
    return m_window.imageController();
}

std::shared_ptr<ToolController> EditorWindowContext::currentToolController() const {
    const std::shared_ptr<ImageController> canvas = currentImageController();
    // A canvas whose shared controller is some other type also yields null here.
    return canvas ? std::dynamic_pointer_cast<ToolController>(canvas->sharedToolController())
                  : nullptr;
}

std::shared_ptr<ImageDocument> EditorWindowContext::currentDocument() const {
    return std::dynamic_pointer_cast<ImageDocument>(m_window.currentDocument());
}
