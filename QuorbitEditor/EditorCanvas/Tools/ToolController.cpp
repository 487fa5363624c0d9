/*
 * Keeps the active tool and turns canvas input into work for it: a press makes an object or starts
 * a gesture, and drags, key presses and the release go to that gesture until it reports its end.
 * Tools live in one process-wide table keyed by type, and an object finds its tool through the
 * type it answers. At most one gesture runs at a time, and requests for another are refused
 * through their completion. While it runs, the current shape, the modifier flags and the snap
 * targets are shared state that the snapping methods read. Changes of observed values go through
 * notifyKeyChange, and the canvas is looked up again at each use because it may be gone.
 */
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/EditorContext.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/CalloutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"
#include "QuorbitEditor/EditorCanvas/Tools/CutoutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/FavoritesTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/FilterTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/HighlightTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/LineTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/PaintTools.h"
#include "QuorbitEditor/EditorCanvas/Tools/RegularPolygonTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ShapeSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StampTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StepTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/TextTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolGestures.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <QAction>
#include <QGuiApplication>

#include <cmath>
#include <limits>

using Platform::ObjectRef;

namespace {

constexpr qint64 kMoveTool = ShapeGraphic::ToolMove;

std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

// A function-local static exists from the first call on, whichever source file asks first. While
// it holds no function, loadCurrentToolType asks CrashRecovery instead.
std::function<bool()>& crashRecoveryQuery() {
    static std::function<bool()> query;
    return query;
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Objects that are no knob controls are dropped, so the result can be shorter than the input and
// its indexes do not match it.
QList<std::shared_ptr<ResizableKnobControl>> controlsOf(const QList<ObjectRef>& objects) {
    QList<std::shared_ptr<ResizableKnobControl>> controls;
    for (const auto& object : objects)
        if (auto control = std::dynamic_pointer_cast<ResizableKnobControl>(object))
            controls.append(control);
    return controls;
}

} // namespace

// The order matters: the defaults must be registered before loadCurrentToolType reads them, and
// m_tools must be filled before it checks the type against the table. The image controller must
// already be owned by a shared_ptr, or shared_from_this() throws.
std::shared_ptr<ToolController> ToolController::create(ImageController& imageController) {
    registerDefaults();
    std::shared_ptr<ToolController> controller(new ToolController());
    controller->m_imageController =
        std::static_pointer_cast<ImageController>(imageController.shared_from_this());
    controller->m_tools = listOfTools();
    // Starts with the controller's own key path and adds those of each tool; a set, so a path that
    // several tools name is kept once.
    controller->m_keyPaths = {QStringLiteral("canAddGalleryItem")};
    for (const auto& tool : controller->m_tools)
        controller->m_keyPaths.unite(tool->observableKeyPaths());
    controller->m_selectedObjectsTools.reserve(5);
    controller->loadCurrentToolType();
    // The table is shared: the tools work in the canvas of the controller made last.
    for (const auto& tool : controller->m_tools) {
        tool->setEditorImageView(imageController.editorImageView());
        tool->setImageController(controller->m_imageController.lock());
    }
    return controller;
}

// Defined here, where ToolGestures.h is included, because destroying the owned gestures needs
// their complete type.
ToolController::~ToolController() = default;

const QMap<qint64, std::shared_ptr<BaseTool>>& ToolController::listOfTools() {
    // The tools whose classes exist; the other types have no entry yet.
    static const QMap<qint64, std::shared_ptr<BaseTool>> tools = [] {
        // The key is what toolType() answers, not the place in the list. Two tools answering the
        // same type would leave just the later one, since insert replaces an existing entry.
        QMap<qint64, std::shared_ptr<BaseTool>> table;
        for (std::shared_ptr<BaseTool> tool :
             {std::shared_ptr<BaseTool>(std::make_shared<LineTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<HighlightTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<VectorSelectionTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<FilterTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<RegularPolygonTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<TextTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<CalloutTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<StepTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<BrushTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<EraserTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<FillTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<StampTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<MagnifyTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<FavoritesTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<CropTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<CutoutTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<ShapeSelectionTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<WandSelectionTool>()),
              std::shared_ptr<BaseTool>(std::make_shared<SimplifyTool>())})
            table.insert(tool->toolType(), tool);
        return table;
    }();
    return tools;
}

void ToolController::registerDefaults() {
    // The static initialiser runs the body once per process, although create() calls this for each
    // new controller.
    static const bool registered = [] {
        defaults().registerDefaults({{QString::fromLatin1(kLastUsedToolKey), qint64(2)},
                                     {ObjectSnap::canvasSnappingEnabledKey(), true}});
        // A selection takes a new tolerance while its canvas holds selections and a selection
        // tool is current (the tools share one canvas, the one made last).
        SelectionGraphic::setToleranceUpdateQuery([](const SelectionGraphic&) {
            // The query gets no controller, so it reaches the canvas through the selection tool of
            // the shared table, which create() points at the newest canvas. Without that tool, a
            // canvas or selections the answer is false.
            const std::shared_ptr<BaseTool> tool = listOfTools().value(ShapeGraphic::ToolSelection);
            const auto canvas = tool ? tool->imageController() : nullptr;
            if (!canvas || canvas->selectionsArray().isEmpty())
                return false;
            const auto current = canvas->toolController().currentTool();
            return current && current->isSelectionTool();
        });
        return true;
    }();
    (void)registered;
}

// Takes effect for controllers created afterwards, as the query is asked while create() loads the
// tool type. An empty function restores the built-in check.
void ToolController::setCrashRecoveryQuery(std::function<bool()> query) {
    crashRecoveryQuery() = std::move(query);
}

std::shared_ptr<ToolController> ToolController::currentToolController() {
    return EditorContext::current().currentToolController();
}

bool ToolController::isOnFavoritesTool() const {
    return m_toolType == ShapeGraphic::ToolFavorites;
}

// Trades the raw pointer used inside this class for the shared owner in the table, found again by
// type; null stays null.
std::shared_ptr<ToolProtocol> ToolController::sharedTool(const BaseTool* tool) const {
    return tool ? m_tools.value(tool->toolType()) : nullptr;
}

std::shared_ptr<ToolProtocol> ToolController::currentTool() {
    return sharedTool(currentBaseTool());
}

std::shared_ptr<ToolProtocol> ToolController::toolForCurrentSelection() {
    return sharedTool(baseToolForCurrentSelection());
}

std::shared_ptr<ToolProtocol> ToolController::toolForGraphic(const ObjectRef& object) {
    return sharedTool(baseToolForGraphic(object));
}

QString ToolController::toolMenuAction(qint64 type) {
    return QStringLiteral("setToolTypeWithTaggedSender:%1").arg(type);
}

// Reverses toolMenuAction: "setToolTypeWithTaggedSender:16" gives 16. Another prefix, or a rest
// that is not a whole number, gives no type. Whether a tool exists for the number is not checked
// here; setToolTypeCircumventKVO handles that.
std::optional<qint64> ToolController::toolTypeOfMenuAction(const QString& action) {
    static const QString prefix = QStringLiteral("setToolTypeWithTaggedSender:");
    if (!action.startsWith(prefix))
        return std::nullopt;
    bool ok = false;
    const qint64 type = action.mid(prefix.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(type) : std::nullopt;
}

CanvasViewProtocol* ToolController::editorImageView() const {
    const auto canvas = imageController();
    return canvas ? canvas->editorImageView() : nullptr;
}

// The change has to happen inside the callback, between the two calls, so that observers can tell
// the old value from the new one. An assignment made before the call would already be visible at
// willChangeValueForKey.
void ToolController::notifyKeyChange(const char* key, const std::function<void()>& change) {
    const QString name = QString::fromLatin1(key);
    willChangeValueForKey(name);
    change();
    didChangeValueForKey(name);
}

// Editing and key paths.

void ToolController::keypathChanged(const QString& keyPath, const ObjectRef& object) {
    // Changes of objects outside the selection are ignored, so they neither alter the tool's
    // settings nor reach the tool.
    const auto canvas = imageController();
    if (!canvas || !canvas->selectedObjects().contains(object))
        return;
    BaseTool* tool = baseToolForGraphic(object);
    const auto shape = shapeOf(object);
    if (!tool || !shape)
        return;
    // The tool's stored object takes over the style of the edited shape, and the settings are
    // saved. Skipped when the shape is the stored object itself, which would copy onto itself, and
    // for keys the shape does not list as tool settings, so that other changes do not rewrite the
    // settings.
    if (const auto stored = tool->storedObject();
        stored && stored.get() != shape.get() &&
        shape->setOfToolModifyableKeys().contains(keyPath)) {
        stored->copyToolModifyableKeysFrom(*shape);
        tool->saveSettings();
    }
    tool->keypathChanged(keyPath, object);
    // A font changed by a command or taken back by undo: the font menu marks the new traits.
    if (keyPath == QLatin1String("fontName"))
        updateFontManagerWithFontTraitsByEnumeratingOverSelectedObjects(canvas->selectedObjects());
}

void ToolController::endEditingGraphic(const ObjectRef& object) {
    if (BaseTool* tool = toolForGraphicWithPotentialChildren(object))
        tool->endEditingGraphic(object);
    // What the edit changed was reported as it changed.
    if (const auto canvas = imageController())
        canvas->redrawObject(object);
}

void ToolController::beginEditingGraphic(const ObjectRef& object) {
    if (BaseTool* tool = toolForGraphicWithPotentialChildren(object))
        tool->beginEditingGraphic(object);
}

// Goes straight to the tool rather than through beginEditingGraphic, because the same tool is
// needed again to select the text. Selecting comes second, once editing has begun, and is done for
// a TextTool; other tools just begin editing.
void ToolController::beginEditingTextGraphic(const ObjectRef& text) {
    BaseTool* tool = toolForGraphicWithPotentialChildren(text);
    if (!tool)
        return;
    tool->beginEditingGraphic(text);
    if (auto* textTool = dynamic_cast<TextTool*>(tool))
        textTool->selectAllText();
}

void ToolController::notifyImageDocumentThatTextIsBeingEdited(bool editing) {
    if (const auto canvas = imageController(); canvas && canvas->document())
        canvas->document()->setIsCurrentlyEditingTextGraphic(editing);
}

// The active tool.

BaseTool* ToolController::currentBaseTool() {
    // Repairs an unknown type in place, without telling observers. The result can still be null if
    // the table has no entry for Move, so callers check it.
    if (!m_tools.contains(m_toolType))
        m_toolType = kMoveTool;
    const auto it = m_tools.constFind(m_toolType);
    return it == m_tools.constEnd() ? nullptr : it->get();
}

void ToolController::loadCurrentToolType() {
    qint64 type = defaults().integerForKey(QString::fromLatin1(kLastUsedToolKey));
    // A query set through setCrashRecoveryQuery takes the place of the built-in check. It is
    // called once per load.
    const bool recovering =
        crashRecoveryQuery() ? crashRecoveryQuery()() : CrashRecovery::shouldPerformCrashRecovery();
    if (recovering) {
        // Move is also written back, so the next start does not pick up the tool that was active
        // before the crash. The fallback below changes just this session's type and leaves the
        // stored value alone.
        type = kMoveTool;
        defaults().setInteger(kMoveTool, QString::fromLatin1(kLastUsedToolKey));
    }
    // Crop and Cut Out are never restored, and a type without a tool falls back to Move.
    if (type == ShapeGraphic::ToolCrop || type == ShapeGraphic::ToolCutOut ||
        !m_tools.contains(type))
        type = kMoveTool;
    m_toolType = type;
}

// Answers null for a null object, for an object that is no shape and for a type without a table
// entry, so callers need one check for all three.
BaseTool* ToolController::baseToolForGraphic(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    if (!shape)
        return nullptr;
    const auto it = m_tools.constFind(shape->toolType());
    return it == m_tools.constEnd() ? nullptr : it->get();
}

// Looks up by toolTypeForChild() instead of toolType(), so a shape can name another tool for
// editing its content than the one that handles the shape itself. The begin and end of editing
// both use this lookup and so reach the same tool as long as that answer does not change.
BaseTool* ToolController::toolForGraphicWithPotentialChildren(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    if (!shape)
        return nullptr;
    const auto it = m_tools.constFind(shape->toolTypeForChild());
    return it == m_tools.constEnd() ? nullptr : it->get();
}

// Answers a tool when the whole selection shares one type: two lines give the line tool, a line
// and a text give null. An empty selection or a member that is no shape gives null too.
BaseTool* ToolController::trueToolForCurrentSelection() {
    const auto canvas = imageController();
    const QList<ObjectRef> selected = canvas ? canvas->selectedObjects() : QList<ObjectRef>();
    if (selected.isEmpty())
        return nullptr;
    const auto first = shapeOf(selected.first());
    if (!first)
        return nullptr;
    for (const auto& object : selected) {
        const auto shape = shapeOf(object);
        if (!shape || shape->toolType() != first->toolType())
            return nullptr;
    }
    return baseToolForGraphic(first);
}

BaseTool* ToolController::baseToolForCurrentSelection() {
    BaseTool* tool = trueToolForCurrentSelection();
    // Selection areas do not count as a selected object here, so currentToolTypeIncludingSelection
    // falls back to the active tool's type for them. Callers that need the tool even then use
    // trueToolForCurrentSelection.
    if (tool && (tool->toolType() == ShapeGraphic::ToolSelection ||
                 tool->toolType() == ShapeGraphic::ToolMagicWand))
        return nullptr;
    return tool;
}

// Unlike trueToolForCurrentSelection, a mixed selection is fine: two lines and a text give two
// tools. Objects without a tool are left out.
QSet<BaseTool*> ToolController::toolSetForSelection() {
    QSet<BaseTool*> set;
    const auto canvas = imageController();
    if (!canvas)
        return set;
    for (const auto& object : canvas->selectedObjects())
        if (BaseTool* tool = baseToolForGraphic(object))
            set.insert(tool);
    return set;
}

int ToolController::currentToolTypeIncludingSelection() {
    BaseTool* tool = baseToolForCurrentSelection();
    return tool ? int(tool->toolType()) : toolType();
}

// Observers are told even when the type stays the same, because the comparison is made inside the
// change.
void ToolController::setToolType(int type) {
    notifyKeyChange("toolType", [&] { setToolTypeCircumventKVO(type); });
}

void ToolController::setToolTypeCircumventKVO(qint64 type) {
    // Kept before anything is assigned, since both the clean-up of the tool being left and the
    // notification need it.
    const qint64 old = m_toolType;
    // A type without a tool (13, 14, negative, above 20, not built) is the Move tool.
    if (!m_tools.contains(type))
        type = kMoveTool;
    if (type != m_toolType) {
        // Assigned before the canvas calls below, so code they reach that asks for the current
        // tool sees the new one.
        m_toolType = type;
        const auto canvas = imageController();
        // Leaving Crop cancels it; leaving Crop or Cut Out keeps the tool before them.
        if (old == ShapeGraphic::ToolCrop) {
            if (canvas)
                canvas->cancelCrop();
        } else if (old != ShapeGraphic::ToolCutOut) {
            // Going from Text (16) to Crop stores 16, and going on from Crop to Cut Out stores
            // nothing, so 16 is still the previous tool afterwards. Storing Crop or Cut Out here
            // would lose it.
            defaults().setInteger(old, QString::fromLatin1(kPreviousUsedToolKey));
        }
        // Crop and Cut Out are written as well; loadCurrentToolType is what refuses them at the
        // next start.
        defaults().setInteger(type, QString::fromLatin1(kLastUsedToolKey));
        if (type == ShapeGraphic::ToolCrop && canvas)
            canvas->cropToolSelected();
        if (type == ShapeGraphic::ToolCutOut && canvas)
            if (const auto* cutout = dynamic_cast<CutoutTool*>(m_tools.value(type).get()))
                canvas->cutoutWithStyle(cutout->style());
    }
    // Posted even if the type did not change, with equal old and new types. The new type is the
    // one in force after the fallback, so a request for an unknown type is reported as Move.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kToolTypeChangedNotification), this,
        {{QStringLiteral("ToolControllerKey"), QVariant::fromValue(static_cast<void*>(this))},
         {QStringLiteral("OldToolType"), old},
         {QStringLiteral("NewToolType"), type}});
    updateEffectsPropertiesViewState();
}

void ToolController::clearSelectionAndSetToolType(int type) {
    if (type == m_toolType)
        return;
    const auto it = m_tools.constFind(type);
    // Selection areas go if the new type has no tool, if its tool asks for it, or if a selected
    // shape asks for it. Otherwise they stay on the canvas and are just no longer selected.
    bool clear = it == m_tools.constEnd() || (*it)->shouldClearSelectionsOnSwitch();
    const auto canvas = imageController();
    if (canvas) {
        // Has to run before clearSelection(), which would leave no selected objects to ask.
        for (const auto& object : canvas->selectedObjects())
            if (const auto shape = shapeOf(object);
                shape && shape->shouldClearSelectionForToolType(type))
                clear = true;
        canvas->clearSelection();
        if (clear && !canvas->selectionsArray().isEmpty())
            canvas->removeSelectionGraphics(canvas->selectionsArray());
    }
    // Comes last, so the old selection is already gone when observers hear of the new tool.
    setToolType(type);
}

// Gestures.

void ToolController::createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                                       CreateCompletion done) {
    // The current tool makes the object, and the first matching case decides how it is finished: a
    // lasso follows the pointer, a tool that moves while creating starts a move, a tool that
    // resizes while creating starts a knob drag, and otherwise the object is finished at once.
    // With a gesture the completion runs later, when that gesture ends.
    BaseTool* tool = currentBaseTool();
    const auto canvas = imageController();
    // Tested before an object is made, since this path replaces the synchronous creation below. A
    // running gesture rules it out.
    if (auto* wand = dynamic_cast<WandSelectionTool*>(tool);
        wand && canvas && !m_gesture && wand->computesRegionOffMainThread()) {
        createWandSelectionOffMainThread(*wand, point, std::move(done));
        return;
    }
    std::shared_ptr<ShapeGraphic> object = tool ? tool->createShapeGraphicAtPoint(point) : nullptr;
    if (!object || !canvas || m_gesture) {
        if (done)
            done(nullptr);
        return;
    }
    // Stays set while the gesture runs and is cleared by the kept callback once the object is
    // accepted.
    object->setIsBeingCreated(true);
    // The corner of the box is where a knob drag begins; the move case replaces it with the
    // centre.
    QPointF start = object->boundingBox().topLeft();
    setCurrentShapeGraphic(object);
    if (canvas->document())
        object->setDocumentData(canvas->document()->docData());

    const auto kept = [object](const ObjectRef&) { object->setIsBeingCreated(false); };
    // Runs at once or at the end of a gesture, so it holds a shared reference to the object and
    // looks the canvas up again. The raw tool pointer stays valid because the static table owns
    // the tool. The flag from the gesture is ignored: the tool's finalize() decides whether the
    // object is kept, and a refusal reaches the completion as null.
    const auto finalizeObject = [this, tool, object, mustDrag, kept, done](bool) {
        const auto canvasNow = imageController();
        if (!tool->finalize(object, mustDrag)) {
            if (canvasNow)
                canvasNow->objectChanged(object);
            if (done)
                done(nullptr);
            return;
        }
        kept(object);
        if (done)
            done(object);
    };

    if (const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(object);
        selection && selection->selectionShape() == SelectionGraphic::LassoShape) {
        // Gets the pressed point itself rather than the corner of the box, as the outline begins
        // where the pointer went down.
        m_gesture = std::make_unique<LassoGesture>(*this, selection, point, finalizeObject);
        return;
    }
    if (tool->moveGraphicWhileCreating()) {
        // The object goes onto the canvas before the drag starts, so the completion afterwards
        // gets null instead of the object, and finalize() is not called on this path.
        start = object->boundingBox().center();
        if (tool->selectOnCreation())
            canvas->addGraphicAndAddToSelected(object);
        else
            canvas->addGraphic(object);
        m_gesture = std::make_unique<MoveGesture>(*this, start, QList<ObjectRef>{object}, true,
                                                  mustDrag, false, [object, kept, done](bool) {
                                                      kept(object);
                                                      if (done)
                                                          done(nullptr);
                                                  });
        return;
    }
    if (tool->resizeGraphicWhileCreating()) {
        // start() answers null when no knob can be grabbed at the corner. The object is then
        // finished as it is, since no gesture would ever call finalizeObject.
        m_gesture = ModifyGesture::start(*this, start, object, true, false, finalizeObject);
        if (!m_gesture)
            finalizeObject(false);
        return;
    }
    if (editorImageView())
        editorImageView()->setNeedsDisplayInRects({object->boundingBox()});
    finalizeObject(false);
}

void ToolController::startModifyGraphicLoopAtPoint(const QPointF& point, const ObjectRef& object,
                                                   bool needsDrawer, LoopCompletion done) {
    // A knob is looked for before anything changes: a press that grabs no knob edits nothing.
    auto gesture =
        m_gesture ? nullptr
                  : ModifyGesture::start(*this, point, shapeOf(object), needsDrawer, true, done);
    // Reached both when a gesture is already running and when no knob was hit. The completion was
    // passed to start() as a copy, so it can still be called here.
    if (!gesture) {
        if (done)
            done(false);
        return;
    }
    m_gesture = std::move(gesture);
}

void ToolController::startMoveGraphicLoopAtPoint(const QPointF& point,
                                                 const QList<ObjectRef>& objects, bool needsDrawer,
                                                 bool mustDrag, LoopCompletion done) {
    if (objects.isEmpty() || m_gesture) {
        if (done)
            done(false);
        return;
    }
    // The start is rounded to whole units, so (10.5, 4.2) begins at (11, 4).
    m_gesture = std::make_unique<MoveGesture>(*this, getConvertedEventLocation(point), objects,
                                              needsDrawer, mustDrag, true, std::move(done));
}

void ToolController::cutoutStyleSelected(const std::shared_ptr<CutoutStyle>& style) {
    auto* cutout = dynamic_cast<CutoutTool*>(m_tools.value(ShapeGraphic::ToolCutOut).get());
    if (!cutout || !style)
        return;
    // Stored in the tool before it is applied, so that switching to Cut Out later starts with the
    // same style.
    cutout->setStyle(style);
    if (const auto canvas = imageController())
        canvas->cutoutWithStyle(style);
}

void ToolController::startCanvasResizeAtPoint(const QPointF& point, CanvasMaskView& mask, int knob,
                                              LoopCompletion done) {
    // A negative knob means that none was hit.
    if (m_gesture || knob < 0) {
        if (done)
            done(false);
        return;
    }
    m_gesture = std::make_unique<CanvasResizeGesture>(*this, mask, knob, point, std::move(done));
}

void ToolController::mouseDragged(const CanvasInputEvent& event) {
    if (m_gesture)
        m_gesture->drag(event);
}

void ToolController::mouseUp(const CanvasInputEvent& event) {
    if (!m_gesture)
        return;
    // The gesture may call gestureEnded from inside up(), which moves it to m_endedGesture. It is
    // released after up() has returned, not during it.
    m_gesture->up(event);
    // The ended gesture was kept alive for its own call.
    m_endedGesture.reset();
}

void ToolController::keyDown(const CanvasInputEvent& event) {
    if (m_gesture)
        m_gesture->key(event);
}

// Clears m_gesture without destroying the gesture, which is usually still executing one of its own
// methods. From then on a new gesture can be started, even before the old one has returned. A call
// from a gesture that is not the current one changes nothing.
void ToolController::gestureEnded(ToolGesture* gesture) {
    if (m_gesture.get() == gesture)
        m_endedGesture = std::move(m_gesture);
}

QPointF ToolController::getConvertedEventLocation(const QPointF& location) {
    // Rounds halves away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain
    // floor(v + 0.5) would give -2.
    const auto round = [](double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); };
    return QPointF(round(location.x()), round(location.y()));
}

// Snapping.

bool ToolController::shouldSnapObjects() const {
    // During a gesture the flags come from its events, as stored by setCurrentModifierFlags;
    // otherwise the keyboard is asked directly.
    const quint64 flags = m_gesture
                              ? m_currentModifierFlags
                              : EventAdditions::modifierFlags(QGuiApplication::keyboardModifiers());
    // Option inverts the setting: with snapping on, holding it turns snapping off, and with
    // snapping off, holding it turns snapping on.
    return bool(flags & CanvasModifierFlags::Option) !=
           defaults().boolForKey(ObjectSnap::canvasSnappingEnabledKey());
}

// The controls and targets are worked out once here, so that each step of a drag can reuse them.
// All three members must change together, because adjustCurrentPointForSnapping compares against
// the list to decide whether the cached controls apply.
void ToolController::setGraphicsToSnapTo(QList<ObjectRef> objects) {
    m_graphicsToSnapTo = std::move(objects);
    m_snapControls = controlsOf(m_graphicsToSnapTo);
    m_snapTargets = SnapTargets(m_snapControls);
}

// The view draws the guide lines of the snaps.
void ToolController::setXSnap(std::optional<ObjectSnap> snap) {
    // The view is given its copy first, because the assignment below moves the value out of the
    // parameter.
    if (CanvasViewProtocol* view = editorImageView())
        view->setXSnap(snap);
    notifyKeyChange("xSnap", [&] { m_xSnap = std::move(snap); });
}

void ToolController::setYSnap(std::optional<ObjectSnap> snap) {
    if (CanvasViewProtocol* view = editorImageView())
        view->setYSnap(snap);
    notifyKeyChange("ySnap", [&] { m_ySnap = std::move(snap); });
}

void ToolController::turnOffSnapLines() {
    // The current shape's offset is reset too, so that no leftover of an earlier snap carries into
    // the next step. The snaps are cleared just when set, which spares observers empty changes.
    if (const auto current = std::dynamic_pointer_cast<ResizableKnobControl>(m_currentShapeGraphic))
        current->setSnappingOffset(QPointF());
    if (m_xSnap)
        setXSnap(std::nullopt);
    if (m_ySnap)
        setYSnap(std::nullopt);
    if (CanvasViewProtocol* view = editorImageView())
        view->clearSnapLines();
}

QPointF ToolController::adjustCurrentDeltaForSnapping(const QPointF& step,
                                                      const CanvasInputEvent& event,
                                                      const QList<ObjectRef>& objects) {
    // Must come before shouldSnapObjects() is asked below, which reads these flags while a gesture
    // runs. Otherwise pressing Option during a drag would count one step late.
    setCurrentModifierFlags(event.modifierFlags);
    const auto proxy = std::dynamic_pointer_cast<ResizableKnobControl>(m_currentShapeGraphic);
    // Without a current knob control there is nothing to measure snapping against, so the step
    // passes through unchanged.
    if (!proxy)
        return step;
    const auto canvas = imageController();
    const DragSnapping::Outcome outcome =
        DragSnapping::adjustDelta(*proxy, unionOfGraphicsBounds(objects), step, m_snapTargets,
                                  shouldSnapObjects(), canvas ? canvas->canvasSize() : QSizeF());
    applySnapOutcome(outcome);
    return outcome.value;
}

QPointF ToolController::adjustCurrentPointForSnapping(const QPointF& point,
                                                      const QPointF& lastPoint,
                                                      const QList<ObjectRef>& objects) {
    const auto current = std::dynamic_pointer_cast<ResizableKnobControl>(m_currentShapeGraphic);
    if (!current) {
        turnOffSnapLines();
        return point;
    }
    // If the caller passes the list given to setGraphicsToSnapTo, the cached controls are used;
    // another list has its controls collected for this call. No event comes in here, so the
    // modifier flags are those stored last.
    const DragSnapping::Outcome outcome = DragSnapping::adjustPoint(
        *current, point, lastPoint,
        objects == m_graphicsToSnapTo ? m_snapControls : controlsOf(objects), shouldSnapObjects());
    applySnapOutcome(outcome);
    return outcome.value;
}

void ToolController::applySnapOutcome(const DragSnapping::Outcome& outcome) {
    if (outcome.snapLinesOff) {
        turnOffSnapLines();
        return;
    }
    // Both axes are set each time, so an axis that no longer snaps gets an empty value and loses
    // its guide line.
    setXSnap(outcome.xSnap);
    setYSnap(outcome.ySnap);
}

QRectF ToolController::unionOfGraphicsBounds(const QList<ObjectRef>& objects) {
    QRectF answer;
    bool first = true;
    for (const auto& control : controlsOf(objects)) {
        const SnapPoints points = control->snapReferencePoints();
        const QRectF rect(QPointF(points.leadingX(), points.leadingY()),
                          QPointF(points.trailingX(), points.trailingY()));
        // The first rectangle is taken as it is, since joining it with the empty start value would
        // pull in the origin. The edges are then compared by hand because QRectF::united skips a
        // rectangle of zero width and height, which a single point would be. For example (0,
        // 0)-(10, 10) and (20, 5)-(30, 40) give (0, 0)-(30, 40).
        if (first) {
            answer = rect;
            first = false;
        } else {
            answer = QRectF(
                QPointF(std::min(answer.left(), rect.left()), std::min(answer.top(), rect.top())),
                QPointF(std::max(answer.right(), rect.right()),
                        std::max(answer.bottom(), rect.bottom())));
        }
    }
    return answer;
}

void ToolController::setCurrentShapeGraphic(const ObjectRef& object) {
    if (object == m_currentShapeGraphic)
        return;
    notifyKeyChange("currentShapeGraphic", [&] { m_currentShapeGraphic = object; });
}

void ToolController::setupTempDrawerForGraphic(const ObjectRef& object) {
    // The first object stays until clearTempDrawer() is called; a second one is ignored meanwhile.
    if (m_tempGraphicDrawer || !object)
        return;
    notifyKeyChange("tempGraphicDrawer", [&] { m_tempGraphicDrawer = object; });
    if (const auto shape = shapeOf(object); shape && editorImageView())
        editorImageView()->setNeedsDisplayInRects(shape->dirtyRects());
}

void ToolController::clearTempDrawer() {
    if (m_tempGraphicDrawer)
        notifyKeyChange("tempGraphicDrawer", [&] { m_tempGraphicDrawer.reset(); });
}

// Cursors and menus.

CanvasCursor ToolController::cursorForGraphic(const ObjectRef& object) {
    BaseTool* tool = currentBaseTool();
    std::optional<CanvasCursor> cursor;
    if (object && tool) {
        // The Favorites tool counts as owner of whatever object is under the pointer, as its own
        // type need not match the object's.
        const bool owns =
            tool == baseToolForGraphic(object) || tool->toolType() == ShapeGraphic::ToolFavorites;
        if (owns && tool->canBeSelected())
            cursor = BaseTool::hoverCursor();
        if (!cursor && tool->toolType() == kMoveTool)
            cursor = tool->instanceHoverCursor();
    }
    // Later rules override earlier ones: the text beam replaces a hover cursor, and the
    // double-click cursor replaces both. The tool's own cursor, or the arrow without a tool, is
    // used when no rule applied.
    const auto shape = shapeOf(object);
    if (std::dynamic_pointer_cast<TextGraphicBase>(object) && shape->isBeingEdited())
        cursor = CanvasCursor::iBeam();
    if (shape && shape->hasDoubleClickCursor() && tool)
        cursor = tool->doubleClickCursor();
    if (!cursor)
        cursor = tool ? tool->cursor() : CanvasCursor::arrow();
    return *cursor;
}

QList<QAction*> ToolController::contextMenuItemsForGraphic(const ObjectRef& object,
                                                           const QPointF& point, float tolerance,
                                                           QObject* parent) {
    // The menu comes from the tool of the object under the pointer, not from the active tool, so
    // it is the same whichever tool is chosen.
    BaseTool* tool = baseToolForGraphic(object);
    if (!tool)
        return {};
    QList<QAction*> items;
    for (const BaseTool::ContextMenuEntry& entry :
         tool->contextMenuItemsForGraphic(object, point, tolerance)) {
        auto* item = new QAction(entry.title, parent);
        if (!entry.keyEquivalent.isEmpty())
            item->setShortcut(QKeySequence(entry.keyEquivalent));
        if (!entry.toolControllerAction.isEmpty()) {
            // Such an entry is not connected here; it carries its action as the object name, the
            // form that toolTypeOfMenuAction can read back for tool changes.
            item->setObjectName(entry.toolControllerAction);
        } else {
            // The menu item can outlive the controller, so it holds a weak reference and does
            // nothing once the controller is gone. The object is held strongly and the tool
            // belongs to the static table, so both are still there when the item is chosen.
            const std::weak_ptr<ToolController> weak =
                std::static_pointer_cast<ToolController>(shared_from_this());
            QObject::connect(item, &QAction::triggered, item, [weak, tool, entry, object] {
                if (const auto controller = weak.lock())
                    controller->toolContextMenuItemSelected(*tool, entry, object);
            });
        }
        items.append(item);
    }
    return items;
}

void ToolController::toolContextMenuItemSelected(BaseTool& tool,
                                                 const BaseTool::ContextMenuEntry& entry,
                                                 const ObjectRef& object) {
    // The object is reported before and after the operation, so the canvas hears of it in its old
    // state as well as its new one; a single call afterwards would miss the area it covered
    // before.
    const auto canvas = imageController();
    if (canvas)
        canvas->objectChanged(object);
    if (entry.toolOperation)
        entry.toolOperation(tool, object, entry.argument2);
    if (canvas)
        canvas->objectChanged(object);
}

QRectF ToolController::selectionRect() {
    QRectF answer;
    const auto canvas = imageController();
    if (!canvas)
        return answer;
    for (const auto& object : canvas->selectedObjects()) {
        const auto shape = shapeOf(object);
        if (!shape)
            continue;
        // A flat box is widened to 1, because QRectF::contains answers false for a rectangle
        // without width or height. A horizontal line of height 0 thus counts as 1 high.
        QRectF r = shape->boundingBox();
        if (r.width() <= 0)
            r.setWidth(1);
        if (r.height() <= 0)
            r.setHeight(1);
        for (const QPointF& knob : shape->hotKnobs()) {
            if (r.contains(knob))
                continue;
            // Stretches the box to take in knobs outside it: a box (10, 10)-(50, 50) with a knob
            // at (30, -5) becomes (10, -5)-(50, 50).
            r = QRectF(QPointF(std::min(r.left(), knob.x()), std::min(r.top(), knob.y())),
                       QPointF(std::max(r.right(), knob.x()), std::max(r.bottom(), knob.y())));
        }
        // Each box is at least 1 by 1 by now, so a 0 by 0 answer can only mean that no shape has
        // been added yet.
        if (answer.width() == 0 && answer.height() == 0)
            answer = r;
        else
            answer = answer.united(r);
    }
    return answer;
}
