/*
 * Gives empty answers for the base context and keeps the one installed context in a function-local
 * static, created at first use. Reading falls back to a shared empty context, so callers get a
 * valid reference even when nothing is installed.
 */
#include "QuorbitEditor/EditorCanvas/EditorContext.h"

EditorContext::~EditorContext() = default;

std::shared_ptr<ImageController> EditorContext::currentImageController() const {
    return {};
}

std::shared_ptr<ToolController> EditorContext::currentToolController() const {
    return {};
}

EditorWindow* EditorContext::currentWindow() const {
    return nullptr;
}

std::shared_ptr<ImageDocument> EditorContext::currentDocument() const {
    return {};
}

namespace {
std::shared_ptr<EditorContext>& installed() {
    static std::shared_ptr<EditorContext> context;
    return context;
}
} // namespace

EditorContext& EditorContext::current() {
    static EditorContext empty;
    auto& context = installed();
    return context ? *context : empty;
}

std::shared_ptr<EditorContext> EditorContext::install(std::shared_ptr<EditorContext> context) {
    // Moved out before the assignment, so the replaced context stays alive and passes to the
    // caller.
    auto previous = std::move(installed());
    installed() = std::move(context);
    return previous;
}
