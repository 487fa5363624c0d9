/*
 * Undoes palette colour writes and Auto Simplify changes by calling back into the tool. The tool's
 * add and remove methods register a fresh opposite step as they run, which is what makes redo
 * work.
 */
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyUndoSteps.h"

#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"

PaletteColorStep::PaletteColorStep(SimplifyTool& tool, std::weak_ptr<ImageDocument> document,
                                   QString key, std::optional<Platform::Color> color)
    : m_tool(tool), m_document(std::move(document)), m_key(std::move(key)),
      m_color(std::move(color)) {}

void PaletteColorStep::undo() {
    m_tool.writeDocumentColor(m_document.lock(), m_color, m_key);
}

AutoSimplifyStep::AutoSimplifyStep(SimplifyTool& tool, std::weak_ptr<ImageController> canvas,
                                   QList<std::shared_ptr<SimplifyGraphic>> graphics, bool added)
    : m_tool(tool), m_canvas(std::move(canvas)), m_graphics(std::move(graphics)), m_added(added) {}

// A canvas that is gone locks to null, and the tool then returns without changing or registering
// anything.
void AutoSimplifyStep::undo() {
    if (m_added)
        m_tool.removeAutoSimplifyGraphics(m_canvas.lock(), false);
    else
        m_tool.addAutoSimplifyGraphics(m_canvas.lock(), m_graphics);
}
