/*
 * Gives the Callout tool its own behaviour on top of the shared text tool: what a new callout
 * starts from, what happens to its tails while it changes, and the menu items that add or remove a
 * tail. A drag passes through createShapeGraphicAtPoint, modifyGraphic, finalize and
 * endModifyingGraphic, and the overrides of the last three wrap tail work around the base class
 * call, where the order matters. Two style objects carry state between gestures: currentStyle() is
 * read for a new callout's look and the panel answers, and storedObject() receives the tail count.
 */
#include "QuorbitEditor/EditorCanvas/Tools/CalloutTool.h"

#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/CalloutBodyStyle.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

CalloutTool::CalloutTool()
    : TextBaseTool({ShapeGraphic::ToolCallout, QStringLiteral("Callout"), QStringLiteral("Callout"),
                    QStringLiteral("Callout Tool"), QStringLiteral("CalloutToolSettingsKey"),
                    QStringLiteral("CalloutGraphic"), QStringLiteral("editor-calloutTool"),
                    QStringLiteral("HELP_CALLOUT"),
                    QStringLiteral("Add annotations with text to an image."),
                    QStringLiteral("CalloutCursor"), QPointF(9, 9), 20,
                    // The tool's own first style has one tail: a new callout takes the
                    // style's tail count, and a style without tails would take the tail away
                    // from every callout drawn.
                    [](const QPointF& p) { return std::make_shared<CalloutGraphic>(p, true); }}) {
    setClassName(QStringLiteral("CalloutTool"));
    m_selectOnCreation = true;
    m_allowsFill = true;
    m_allowsNoneColor = true;
    m_canAddGalleryItem = true;
}

// When the current style is not a callout the cast gives null and the answer is no, so the panels
// never offer a shape for a foreign style.
bool CalloutTool::allowsShape() const {
    const auto style = std::dynamic_pointer_cast<CalloutGraphic>(currentStyle());
    return style && style->shouldDrawBody();
}

// The drawn body is a condition here too, so an outline is never allowed where a shape is not.
// setSetting announces both answers together for that reason.
bool CalloutTool::allowsOutline() const {
    const auto style = std::dynamic_pointer_cast<CalloutGraphic>(currentStyle());
    return style && style->shouldDrawBody() && style->lineStyle() != -1;
}

std::shared_ptr<ShapeGraphic> CalloutTool::createShapeGraphicAtPoint(const QPointF& point) {
    const auto style = std::dynamic_pointer_cast<CalloutGraphic>(currentStyle());
    // Tail support is fixed at construction, before the style's values are copied. Without a
    // callout style the new callout still gets tails.
    auto callout = std::make_shared<CalloutGraphic>(point, style ? style->supportsTails() : true);
    if (style)
        callout->copyToolModifyableKeysFrom(*style);
    return callout;
}

void CalloutTool::recreateTails(CalloutGraphic& callout) {
    QList<QPointF> others = callout.tailPoints();
    // removeFirst needs a non-empty list, so a callout without tails has to leave here.
    if (others.isEmpty())
        return;
    // The first tail is the anchor and stays where the user put it; the rest are handed over to be
    // placed again. Tails A, B, C pass on B and C, and a single tail passes on an empty list.
    others.removeFirst();
    callout.recreateTailPoints(others);
}

bool CalloutTool::modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                                const CanvasInputEvent& event) {
    // The base class goes first so that the tails are rebuilt from the geometry after the knob has
    // moved, not from the previous one.
    const bool answer = TextBaseTool::modifyGraphic(object, mover, newPoint, event);
    const auto callout = std::dynamic_pointer_cast<CalloutGraphic>(object);
    // Limited to the drawing of a new callout. In later edits the tails stay where the user
    // dragged them, and rebuilding them here would undo that.
    if (callout && callout->tailCount() >= 1 && callout->isBeingCreated()) {
        recreateTails(*callout);
        callout->adjustCalloutSizeToMakeTailVisible();
    }
    return answer;
}

bool CalloutTool::finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) {
    // The tails are put in place before the base class decides whether the callout is kept, so
    // that it judges the final shape.
    if (const auto callout = std::dynamic_pointer_cast<CalloutGraphic>(object);
        callout && !callout->tailPoints().isEmpty())
        recreateTails(*callout);
    const bool kept = TextBaseTool::finalize(object, mustDrag);
    // A callout that the base class rejects does not count as a use of the tool.
    if (kept)
        countUseOnce();
    return kept;
}

void CalloutTool::endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                                      const CanvasInputEvent* event) {
    TextBaseTool::endModifyingGraphic(object, event);
    if (const auto callout = std::dynamic_pointer_cast<CalloutGraphic>(object)) {
        // Dead tails go before the count is stored. If one of three tails is dropped here, the
        // style remembers 2 and the next callout does not bring the dropped one back.
        checkDeadTailsForGraphic(*callout);
        rememberTailCount(*callout);
    }
}

void CalloutTool::rememberTailCount(const CalloutGraphic& callout) {
    if (const auto style = std::dynamic_pointer_cast<CalloutGraphic>(storedObject()))
        style->setTailCount(callout.tailCount());
}

void CalloutTool::checkDeadTailsForGraphic(CalloutGraphic& callout) {
    const QRectF box = callout.boundingBox();
    // Both sides must be under the threshold of 20 for the check to be skipped: a 15 by 15 callout
    // keeps its tails as they are, while a 15 by 60 one is checked.
    if (box.width() < pixelThreshold() && box.height() < pixelThreshold())
        return;
    for (const QPointF& removed : callout.removeDeadTails())
        poofWithPoint(removed);
}

void CalloutTool::addTailToGraphic(CalloutGraphic& callout) {
    callout.addTail();
    rememberTailCount(callout);
}

void CalloutTool::removeTailFromGraphic(CalloutGraphic& callout, qsizetype index) {
    // The result is empty when no tail was removed, and then no puff is shown. The count is stored
    // in either case.
    if (const auto removed = callout.removeTailAtIndex(index))
        poofWithPoint(*removed);
    rememberTailCount(callout);
}

void CalloutTool::setSetting(const QVariant& value, const QString& key) {
    TextBaseTool::setSetting(value, key);
    // Text editing ends only after the base class has taken the new body style, and only when a
    // graphic is being edited.
    if (key == QLatin1String("bodyStyleNum") && editedGraphic())
        endEditingGraphic(editedGraphic());
    // A body style or a dash type decides whether a shape and an outline apply: panels bound
    // to those answers read them again.
    if (key != QLatin1String("bodyStyleNum") && key != QLatin1String("lineStyle"))
        return;
    if (ToolController* tools = toolController())
        for (const QString& capability :
             {QStringLiteral("allowsShape"), QStringLiteral("allowsOutline")}) {
            // Both answers are worked out from the current style on demand, so there is no
            // assignment to place between the two calls; the pair serves purely as a notice.
            tools->willChangeValueForKey(capability);
            tools->didChangeValueForKey(capability);
        }
}

QList<BaseTool::ContextMenuEntry>
CalloutTool::contextMenuItemsForGraphic(const Platform::ObjectRef& object, const QPointF& point,
                                        float tolerance) {
    QList<ContextMenuEntry> items =
        TextBaseTool::contextMenuItemsForGraphic(object, point, tolerance);
    const auto callout = std::dynamic_pointer_cast<CalloutGraphic>(object);
    if (!callout)
        return items;
    if (callout->bodyStyle() && callout->bodyStyle()->supportsTail()) {
        ContextMenuEntry add;
        add.title = localized("Add Tail");
        // The operation captures nothing and works on the tool and target it is given when the
        // item is chosen. The static cast requires that this tool is the one passed in, while a
        // target of another type is ignored.
        add.toolOperation = [](BaseTool& tool, const Platform::ObjectRef& target, const QVariant&) {
            if (const auto c = std::dynamic_pointer_cast<CalloutGraphic>(target))
                static_cast<CalloutTool&>(tool).addTailToGraphic(*c);
        };
        items.append(add);
    }
    // The body path is tested in the callout's unrotated frame, so the clicked point is turned
    // back first.
    const QPointF inOwnFrame = callout->unrotatePoint(point);
    // A click on the body offers no removal, even where a tail runs underneath it.
    if (!callout->bodyPath().containsPoint(inOwnFrame)) {
        const qsizetype index = callout->tailIndexForPoint(point);
        if (index != -1) {
            ContextMenuEntry remove;
            remove.title = localized("Remove Tail");
            // The index travels as a 64-bit integer in the variant and is read back with
            // toLongLong. It is the tail's place at the time the menu was built.
            remove.argument2 = QVariant(qint64(index));
            remove.toolOperation = [](BaseTool& tool, const Platform::ObjectRef& target,
                                      const QVariant& i) {
                if (const auto c = std::dynamic_pointer_cast<CalloutGraphic>(target))
                    static_cast<CalloutTool&>(tool).removeTailFromGraphic(*c, i.toLongLong());
            };
            items.append(remove);
        }
    }
    return items;
}
