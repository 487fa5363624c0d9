/*
 * Builds the canvas's context menu as a list of plain entries, each carrying a translated title
 * and the name of its action, or a tool's own QAction. The click is hit tested before anything is
 * listed, and that changes the selection, so the counts taken afterwards describe what the
 * commands will act on. Those counts, the object that was hit and a few state queries then decide
 * group by group which entries appear. Nothing is run here: the list is a snapshot for the caller.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QAction>

#include <cmath>

using Platform::ObjectRef;

namespace {

using Item = ImageController::ContextMenuItem;

// Only the title goes through the string table; the action name is kept exactly as written, so it
// is the stable part to match on.
Item item(const char* title, const char* action) {
    Item entry;
    entry.title = Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(title));
    entry.action = QString::fromLatin1(action);
    return entry;
}

// A default entry, without title or action, stands for a separator.
Item separator() {
    return {};
}

// The cast of a null object is null, so a click on empty canvas answers false here.
bool supportsOCR(const ObjectRef& object) {
    const auto* shape = dynamic_cast<const ShapeGraphic*>(object.get());
    return shape && shape->supportsOCR();
}

} // namespace

QList<ImageController::ContextMenuItem> ImageController::menuForEvent(const CanvasInputEvent& event,
                                                                      QObject* parent) {
    // Must come first: it selects what was hit, and every count below reads that selection.
    m_hitObject = mouseDownHitTestAndSelect(event);
    // A hovered detected object of the canvas becomes a piece of its own, which the menu
    // then acts on.
    {
        // A tool that does not let objects be selected skips the graphics, and only the selection
        // graphics are tried.
        const auto tool = activeTool();
        ObjectRef under =
            !tool || tool->canBeSelected() ? graphicUnderPoint(event.location) : nullptr;
        if (!under)
            under = selectionUnderPoint(event.location);
        if (smartMoveGhostExistsWithHitGraphic(under)) {
            createSmartMoveGraphicWithParent(nullptr);
            clearHoverObject();
        }
    }

    // n counts objects together with selection graphics, s counts objects alone. With one
    // selection graphic and no object, n is 1 and s is 0: Cut and Delete are listed, while Align,
    // the flips and Flatten are not.
    const qsizetype n = selectedObjectsAndSelectionGraphics().size();
    const QList<ObjectRef> selected = selectedObjects();
    const qsizetype s = selected.size();
    QList<Item> menu;

    // The tool's group.
    std::shared_ptr<ToolProtocol> relevant = m_toolController->toolForCurrentSelection();
    // When no tool belongs to the selection, the current tool decides about Properties.
    if (!relevant)
        relevant = m_toolController->currentTool();
    if (relevant && relevant->hasProperties() && s > 0)
        menu.append(item("Properties...", "showProperties:"));
    if (n == 1) {
        // The tool gets whole coordinates: a click at (10.6, 20.4) arrives as (11, 20). Without a
        // view the tolerance falls back to 5.
        const QPointF at(std::round(event.location.x()), std::round(event.location.y()));
        const double tolerance = m_view ? m_view->knobRadiusTolerance() : 5.0;
        const QList<QAction*> own = m_toolController->contextMenuItemsForGraphic(
            selected.value(0), at, float(tolerance), parent);
        // These entries keep a pointer to the tool's action and leave the action name empty, so
        // whoever shows the menu has to look at own as well.
        for (QAction* action : own) {
            Item entry;
            entry.title = action->text();
            entry.own = action;
            menu.append(entry);
        }
        if (!own.isEmpty())
            menu.append(separator());
    }

    // Copy and paste.
    if (n > 0) {
        menu.append(separator());
        menu.append(item("Cut", "cut:"));
    }
    menu.append(item("Copy", "copy:"));
    // Offered with nothing selected too, when no single object is meant.
    if (supportsOCR(m_hitObject) || n == 0)
        menu.append(item("Grab Text...", "grabText:"));
    if (m_selections.size() == 1 && dynamic_cast<SelectionGraphic*>(m_hitObject.get()))
        menu.append(item("Edit Text...", "editText:"));
    menu.append(item("Paste", "paste:"));
    if (n > 0)
        menu.append(item("Delete", "delete:"));

    // Invert.
    if (canInvertSelection()) {
        menu.append(separator());
        menu.append(item("Invert Selection", "invertSelectionPath:"));
    }

    // Stacking.
    if (zOrderPossible()) {
        menu.append(separator());
        // With several objects selected, only the first one decides which stacking commands are
        // listed. If it is neither top nor bottom, all four appear.
        const ObjectRef first = selected.value(0);
        if (!isTop(first)) {
            menu.append(item("Bring to Front", "moveGraphicToTop:"));
            menu.append(item("Bring Forward", "moveGraphicUp:"));
        }
        if (!isBottom(first)) {
            menu.append(item("Send Backward", "moveGraphicDown:"));
            menu.append(item("Send to Back", "moveGraphicToBottom:"));
        }
    }

    // Alignment and flips.
    if (s > 0) {
        menu.append(separator());
        // The parent entry has an empty action because only its submenu does anything. Both
        // "Evenly" entries share a title, and the action name alone tells horizontal from
        // vertical.
        Item align = item("Align", "");
        align.submenu = {item("Left", "alignHorizontalLeft:"),
                         item("Center", "alignHorizontalCenter:"),
                         item("Right", "alignHorizontalRight:"),
                         item("Evenly", "alignHorizontalEvenly:"),
                         separator(),
                         item("Top", "alignVerticalTop:"),
                         item("Middle", "alignVerticalMiddle:"),
                         item("Bottom", "alignVerticalBottom:"),
                         item("Evenly", "alignVerticalEvenly:")};
        menu.append(align);
        menu.append(separator());
        menu.append(item("Flip Horizontal", "flipHorizontally:"));
        menu.append(item("Flip Vertical", "flipVertically:"));
    }

    // The standard group.
    menu.append(separator());
    if (s > 0)
        menu.append(item("Flatten", "flatten:"));
    if (canFlattenAll())
        menu.append(item("Flatten All", "flattenAll:"));
    menu.append(separator());
    if (n == 0)
        menu.append(item("Crop to Canvas", "destructiveCrop:"));
    Item snapping = item("Canvas Snapping", "toggleCanvasSnapping:");
    // The check mark is read when the menu is built, so a later change of the setting shows only
    // in the next menu.
    snapping.checked = Platform::UserDefaults::standardUserDefaults().boolForKey(
        ObjectSnap::canvasSnappingEnabledKey());
    menu.append(snapping);
    menu.append(item("Change Canvas Color...", "changeBackgroundColor:"));
    return menu;
}
