#pragma once

#include <memory>

class ImageController;
class ToolController;
class EditorWindow;
class ImageDocument;

// Where code reaches the editor's current canvas controller, tool controller, window and
// document. The editor installs its own context; by default there is no
// editor and every answer is empty, so code that asks can be tested on its own, and a test
// installs a context of fakes.
class EditorContext {
public:
    EditorContext() = default;
    virtual ~EditorContext();
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;

    virtual std::shared_ptr<ImageController> currentImageController() const;
    virtual std::shared_ptr<ToolController> currentToolController() const;
    // The window owns itself (a top-level widget); null while there is none.
    virtual EditorWindow* currentWindow() const;
    virtual std::shared_ptr<ImageDocument> currentDocument() const;

    // The installed context, or the empty one. Main thread.
    static EditorContext& current();
    // Installs `context` (none restores the empty one) and returns the one it replaced.
    static std::shared_ptr<EditorContext> install(std::shared_ptr<EditorContext> context);

    // Installs a context for one scope, typically a test, and puts the previous one back.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<EditorContext> context)
            : m_previous(install(std::move(context))) {}
        ~Scope() { install(std::move(m_previous)); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<EditorContext> m_previous;
    };
};
