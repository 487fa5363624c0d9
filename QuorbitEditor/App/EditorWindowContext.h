#pragma once

#include "QuorbitEditor/EditorCanvas/EditorContext.h"

class EditorWindow;

// The editor's answer to "what is current": the canvas, tool controller and document its
// window shows. The editor has one window, so that window is the active one. Installed by
// the editor's start-up for the window's lifetime.
class EditorWindowContext : public EditorContext {
public:
    explicit EditorWindowContext(EditorWindow& window) : m_window(window) {}

    std::shared_ptr<ImageController> currentImageController() const override;
    std::shared_ptr<ToolController> currentToolController() const override;
    EditorWindow* currentWindow() const override { return &m_window; }
    std::shared_ptr<ImageDocument> currentDocument() const override;

private:
    EditorWindow& m_window;
};
