/*
 * Keeps a document, the view that shows it and the undo history in step while objects, selection
 * areas and the canvas change. A change to the object lists edits the document, hands its lists to
 * the array controllers through syncGraphicsContent, has the affected area redrawn and registers
 * an undo step. Canvas changes register one step with the old geometry and do their parts with
 * undo registration off. Selection areas live in a list of this controller, apart from the
 * document's objects. The view and the document may be null; a controller is made through create,
 * because its callbacks need weak references to a shared owner.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"

#include "Platform/Desktop/Pasteboard.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"
#include "QuorbitEditor/Annotations/EUIObjectCanvas.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveCanvas.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"
#include "QuorbitEditor/Document/EffectRendererProtocol.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/CanvasMaskView.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/CutoutMaskView.h"
#include "QuorbitEditor/EditorCanvas/EffectsControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Undo/CanvasUndoSteps.h"
#include "QuorbitEditor/EditorCanvas/UndoRegistrationOff.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

using Platform::ObjectRef;

namespace {

QString newGraphicActionName() {
    return Platform::tr(QStringLiteral("Localizable"), QStringLiteral("New Graphic"));
}

// Null both for a null object and for one that is no shape, so callers test the result and need no
// check of their own before.
std::shared_ptr<ShapeGraphic> shapeOf(const ObjectRef& object) {
    return std::dynamic_pointer_cast<ShapeGraphic>(object);
}

bool isAppendingPoints(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    return shape && shape->shouldAppendPointsWhenDrawing();
}

// Only a shape can refuse undo; a null object or one of another class counts as undoable.
bool allowsUndo(const ObjectRef& object) {
    const auto shape = shapeOf(object);
    return !shape || shape->allowsUndo();
}

// The union of two rectangles, also when one has no width or height.
QRectF unite(const QRectF& a, const QRectF& b) {
    // Takes the outer edges without asking whether a side is empty: a canvas of 100 by 80 at the
    // origin and an upright line at x = 120 from y = 10 to 90 give 0 to 120 across and 0 to 90
    // down.
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                  QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

// Needed beside the sign tests of the callers: a NaN width is not below zero, so "width < 0" alone
// would let it through.
bool finiteRect(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

// One maker for the whole process, empty until setToolControllerMaker gives one; create falls back
// on ToolController::create while it is empty.
ImageController::ToolControllerMaker& toolControllerMaker() {
    static ImageController::ToolControllerMaker maker;
    return maker;
}

} // namespace

// Two-stage construction: the shared pointer has to exist before setDocument runs, since that asks
// for self() and weakSelf(). The view is stored before it too, so that the document's zoom value
// reaches the view's slider.
std::shared_ptr<ImageController>
ImageController::create(CanvasViewProtocol* view,
                        std::shared_ptr<EffectsControllerProtocol> effects,
                        std::shared_ptr<ImageDocument> document) {
    std::shared_ptr<ImageController> controller(new ImageController());
    controller->m_effects = std::move(effects);
    controller->m_view = view;
    controller->m_smartMoveManager = std::make_unique<SmartMoveManager>();
    // The tool controller gets a reference to a controller that has no document yet; setDocument
    // follows below, and its selection observer reports to this tool controller.
    controller->m_toolController = toolControllerMaker() ? toolControllerMaker()(*controller)
                                                         : ToolController::create(*controller);
    controller->setDocument(document);
    if (controller->m_effects) {
        // Applying or taking off an effect may have grown or shrunk the canvas.
        const std::weak_ptr<ImageController> weak = controller;
        // The callback holds a weak reference: a strong one would keep the controller alive for as
        // long as the observer is registered. The view is tested at each call because it can be
        // replaced or taken away by setEditorImageView.
        controller->m_effectStateObservation =
            Platform::NotificationCenter::defaultCenter().addObserver(
                QString::fromLatin1(EffectsControllerProtocol::kEffectStateChangeNotification),
                controller->m_effects.get(), [weak](const Platform::Notification&) {
                    if (const auto self = weak.lock(); self && self->m_view)
                        self->m_view->zoomFitAndAdjustFrame();
                });
        // Comes after setDocument, so the panel gets a target that already has its document. The
        // list of old effects is empty, as this controller has shown no document before.
        controller->m_effects->setTarget(controller, controller->appliedEffects(), {});
    }
    return controller;
}

// Returns the maker that was set before, so a caller can put it back when done. Controllers
// already created keep the tool controller they have.
ImageController::ToolControllerMaker
ImageController::setToolControllerMaker(ToolControllerMaker maker) {
    return std::exchange(toolControllerMaker(), std::move(maker));
}

namespace {

ImageController::OCRCommandsMaker& ocrCommandsMaker() {
    static ImageController::OCRCommandsMaker maker;
    return maker;
}

} // namespace

ImageController::OCRCommandsMaker ImageController::setOCRCommandsMaker(OCRCommandsMaker maker) {
    return std::exchange(ocrCommandsMaker(), std::move(maker));
}

// Made at the first request and kept from then on. Without a maker the result is null, and the
// next request looks for a maker again.
OCRCommandsProtocol* ImageController::ocrCommands() {
    if (!m_ocrCommands && ocrCommandsMaker())
        m_ocrCommands = ocrCommandsMaker()(*this);
    return m_ocrCommands.get();
}

ImageController::~ImageController() {
    removeOverlaysFromView();
}

void ImageController::setEditorImageView(CanvasViewProtocol* view) {
    if (view == m_view)
        return;
    // Must come before the overlays are removed and the pointer changes: the cut-out being tracked
    // is still tied to the old view and its masks.
    if (m_isTrackingCutout)
        restoreCanvasMaskView();
    removeOverlaysFromView();
    m_view = view;
}

// Clears both masks whoever owns them. A mask also held by an owning pointer is skipped by the
// deletes and freed by the resets at the end; deleting it here as well would free it twice.
// Calling this again does nothing, as all four pointers are then empty.
void ImageController::removeOverlaysFromView() {
    // Children of the view, not of this controller: left there they would go on dimming the
    // view beyond this document's canvas while it shows another.
    if (m_canvasMaskView && m_canvasMaskView != m_ownedCanvasMaskView.get())
        delete m_canvasMaskView.data();
    if (m_cutoutMaskView && m_cutoutMaskView != m_ownedCutoutMaskView.get())
        delete m_cutoutMaskView.data();
    m_canvasMaskView = nullptr;
    m_cutoutMaskView = nullptr;
    m_ownedCanvasMaskView.reset();
    m_ownedCutoutMaskView.reset();
}

// Requires a living shared owner: it cannot be used in the constructor or the destructor, where
// shared_from_this has no owner to return and throws.
std::shared_ptr<ImageController> ImageController::self() {
    return std::static_pointer_cast<ImageController>(shared_from_this());
}

std::weak_ptr<ImageController> ImageController::weakSelf() {
    return self();
}

Platform::UndoManager* ImageController::undoManager() const {
    return m_document ? m_document->undoManager() : nullptr;
}

// Switches to another document, or to none, with new array controllers and an empty selection. The
// hover object goes first, while m_document is still the old document, so its last redraw is
// booked there and not on the new one.
void ImageController::setDocument(const std::shared_ptr<ImageDocument>& document) {
    clearHoverObject();
    if (document)
        document->setController(std::static_pointer_cast<DocumentCanvasListener>(self()));
    if (m_view && document)
        m_view->setZoomSliderValue(document->zoomValue());
    m_flatGraphics = std::make_shared<Platform::ArrayController>();
    m_graphics = std::make_shared<SelectionNotifyingArrayController>();
    m_graphics->setSelectsInsertedObjects(false);
    m_graphics->setPreservesSelection(true);
    // Objects are selected by the user only, never by being loaded or added.
    m_graphics->setAvoidsEmptySelection(false);
    // The tool controller follows the selection (its tools and style values).
    const std::weak_ptr<ImageController> weak = weakSelf();
    // The observation belongs to the array controller just made, so it has to be set up anew with
    // each document.
    m_selectionObservation = m_graphics->observe(
        QStringLiteral("selectedObjects"), Platform::KeyValueObservingNew,
        [weak](const Platform::KeyValueChange&) {
            if (const auto canvas = weak.lock(); canvas && canvas->m_toolController)
                canvas->m_toolController->selectionDidChange();
        });
    m_selections.clear();
    m_document = document;
    // With a null document both array controllers stay empty, and queries such as selectedObjects
    // still have an object to ask.
    if (m_document) {
        m_flatGraphics->setContent(m_document->flattenedObjects());
        m_graphics->setContent(m_document->objects());
    }
    clearSelection();
}

// The array controllers are given the lists anew after a change to the document's. Z-order tests,
// selection and the index lookup in removeGraphics read m_graphics, and would work on the old
// order if this were left out.
void ImageController::syncGraphicsContent() {
    if (!m_document)
        return;
    m_graphics->setContent(m_document->objects());
    m_flatGraphics->setContent(m_document->flattenedObjects());
}

// Without a document there is no undo manager, and the step is simply dropped.
void ImageController::registerStep(std::unique_ptr<Platform::UndoStep> step) {
    if (Platform::UndoManager* undo = undoManager())
        undo->registerStep(this, std::move(step));
}

void ImageController::redraw(const QList<QRectF>& rects) {
    if (m_view && !rects.isEmpty())
        m_view->setNeedsDisplayInRects(rects);
}

// Queries.

QRectF ImageController::canvasRect() const {
    return m_document ? m_document->canvasRect() : QRectF();
}

QSizeF ImageController::canvasSize() const {
    return m_document ? m_document->canvasSize() : QSizeF();
}

Platform::Color ImageController::backgroundColor() const {
    return m_document ? m_document->docData()->backgroundColor() : Platform::Color::clear();
}

// One selected shape that takes text changes is enough. Failing that the current tool decides,
// with 0 used when there is no tool controller.
bool ImageController::textModificationsAllowed() const {
    for (const auto& object : selectedObjects())
        if (const auto shape = shapeOf(object); shape && shape->allowsTextModifications())
            return true;
    const int tool = m_toolController ? m_toolController->toolType() : 0;
    return tool == 1 || tool == 16;
}

// The list runs from bottom to top, so "below" means a smaller index. In [a, x, b] a is at 0 and
// the search from 1 finds b at 2, hence true; asked the other way round the search from 3 finds
// nothing and gives -1, hence false. A null or unlisted object gives false as well.
bool ImageController::shapeGraphicIsBelowGraphic(const ObjectRef& a, const ObjectRef& b) const {
    const QList<ObjectRef> list = m_graphics->arrangedObjects();
    const qsizetype ia = a ? list.indexOf(a) : -1;
    if (ia < 0 || !b || a == b)
        return false;
    return list.indexOf(b, ia + 1) > ia;
}

// Redraws the object that loses the hover and the one that gains it. Setting the same object again
// returns early, so repeated calls cost no redraw.
void ImageController::setHoverObject(const ObjectRef& object) {
    if (object == m_hoverObject)
        return;
    if (m_hoverObject)
        redrawObject(m_hoverObject);
    m_hoverObject = object;
    if (m_hoverObject)
        redrawObject(m_hoverObject);
}

void ImageController::clearHoverObject() {
    setHoverObject(nullptr);
}

// Redrawing.

void ImageController::objectChanged(const ObjectRef& object) {
    objectsChanged({object});
}

void ImageController::objectsChanged(const QList<ObjectRef>& objects) {
    // Selections are drawn over the document; every other object's change is the document's.
    if (m_document)
        for (const ObjectRef& object : objects)
            if (object && !object->isKindOfClass(QStringLiteral("SelectionGraphic"))) {
                // Noted once for the whole batch, however many objects changed.
                m_document->docData()->noteVisibleChange();
                break;
            }
    redrawObjects(objects);
}

// For changes that redrawing one object does not cover, such as a new canvas size or background
// colour: the document notes a visible change and the view's cache is marked dirty.
void ImageController::flatPictureChanged() {
    if (m_document)
        m_document->docData()->noteVisibleChange();
    if (m_view)
        m_view->dirtyCache();
}

void ImageController::redrawObject(const ObjectRef& object) {
    redrawObjects({object});
}

void ImageController::redrawObjects(const QList<ObjectRef>& objects) {
    // Every redraw through here clears the flag, so a method that wants it set has to set it after
    // its last call to objectChanged.
    m_selectionModified = false;
    // Looked up once for the batch instead of once per object; an empty batch skips the lookup.
    const QList<std::shared_ptr<FilterGraphic>> filters =
        objects.isEmpty() ? QList<std::shared_ptr<FilterGraphic>>() : documentFilters();
    for (const ObjectRef& object : objects)
        if (object)
            objectChangedAmongFilters(object, filters);
}

// Gathers the filters of both the object list and the flat list, walking the lists again only when
// their revision number has moved. The cache holds weak references, so it does not keep a removed
// filter alive; the returned list holds strong ones for as long as the caller works with it.
QList<std::shared_ptr<FilterGraphic>> ImageController::documentFilters() {
    QList<std::shared_ptr<FilterGraphic>> filters;
    if (!m_document)
        return filters;
    const quint64 revision = m_document->docData()->objectListsRevision();
    if (m_documentFiltersRevision != revision) {
        m_documentFilters.clear();
        for (const auto* list : {&m_document->objects(), &m_document->flattenedObjects()})
            for (const auto& entry : *list)
                if (auto filter = std::dynamic_pointer_cast<FilterGraphic>(entry))
                    m_documentFilters.append(filter);
        m_documentFiltersRevision = revision;
    }
    // A filter freed since the cache was built no longer locks and is left out.
    for (const auto& weak : std::as_const(m_documentFilters))
        if (auto filter = weak.lock())
            filters.append(std::move(filter));
    return filters;
}

// Does the work for one changed object: marks it in the view, redraws its area with its knobs and
// any blur that reaches into it, marks the thumbnail and, if the object is the effect renderer,
// tells the panel. An object without DocumentObjectProtocol has no areas to redraw but still gets
// the rest.
void ImageController::objectChangedAmongFilters(
    const ObjectRef& object, const QList<std::shared_ptr<FilterGraphic>>& filters) {
    if (m_view)
        m_view->markGraphicDirty(object);
    QList<QRectF> rects;
    if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get())) {
        rects = entry->dirtyRects();
        const double tolerance = m_view ? m_view->knobRadiusTolerance() : 5.0;
        rects += entry->dirtyKnobRectsWithTolerance(float(tolerance));
    }
    // A blur near the change reads the changed pixels: it is redrawn too.
    for (const QRectF& rect : std::as_const(rects))
        for (const auto& filter : std::as_const(filters)) {
            // The changed filter's own areas are already in rects and are redrawn below.
            if (filter == object)
                continue;
            // The change is widened by the blur radius before the test. With a radius of 10, a
            // change ending at x = 95 reaches 105 and so touches a filter starting at 100, though
            // the two do not meet by themselves.
            const double r = filter->blurRadiusInPixels();
            if (rect.adjusted(-r, -r, r, r).intersects(filter->boundingBox()))
                redraw(filter->dirtyRects());
        }
    redraw(rects);
    if (m_document) {
        m_document->markThumbnailDirty();
        ++m_thumbnailDirtyCount;
        // The same object seen through two base classes can have two different addresses. The cast
        // to void gives the start of the whole object, so the comparison is by identity.
        const auto renderer = m_document->docData()->effectRenderer();
        if (m_effects && renderer &&
            dynamic_cast<const void*>(renderer.get()) == dynamic_cast<const void*>(object.get()))
            m_effects->effectsPropertyChanged();
    }
}

void ImageController::keypathChanged(const QString& keyPath, const ObjectRef& object) {
    if (m_toolController)
        m_toolController->keypathChanged(keyPath, object);
}

// Selection.

QList<ObjectRef> ImageController::selectedObjects() const {
    return m_graphics->selectedObjects();
}

// Menu validation.

bool ImageController::zOrderPossible() const {
    // Changing the order takes a selection and at least two objects in the list. Only the first
    // selected object is examined, here as in canMoveUp and canMoveDown.
    const QList<ObjectRef> selected = m_graphics->selectedObjects();
    if (selected.isEmpty() || m_graphics->arrangedObjects().size() < 2)
        return false;
    const auto first = shapeOf(selected.first());
    return first && first->deselectBehavior() == 0;
}

// An object that is not in the list gives -1 + 1 = 0, which equals the size only for an empty
// list; zOrderPossible has ruled that out before canMoveUp asks.
bool ImageController::isTop(const ObjectRef& object) const {
    const QList<ObjectRef> list = m_graphics->arrangedObjects();
    return object && list.indexOf(object) + 1 == list.size();
}

bool ImageController::isBottom(const ObjectRef& object) const {
    return object && m_graphics->arrangedObjects().indexOf(object) == 0;
}

bool ImageController::canMoveUp() const {
    return zOrderPossible() && !isTop(m_graphics->selectedObjects().first());
}

bool ImageController::canMoveDown() const {
    return zOrderPossible() && !isBottom(m_graphics->selectedObjects().first());
}

bool ImageController::editorWindowIsFrontMost() const {
    return m_view && m_view->editorWindowIsFrontmost();
}

bool ImageController::areThereItemsSelected() const {
    return !m_graphics->selectedObjects().isEmpty() && editorWindowIsFrontMost();
}

// Selected objects and selection areas are judged together, and a single one that does not support
// the action disables it.
bool ImageController::selectedObjectsSupportAction(const QString& action) const {
    const QList<ObjectRef> all = m_graphics->selectedObjects() + m_selections;
    // A click still being computed counts as the selection area it will be, which takes every
    // one of these commands; the command waits for it.
    if ((all.isEmpty() && !hasPendingSelections()) || !editorWindowIsFrontMost())
        return false;
    // True for an empty list, which is the case where only a pending selection exists.
    return std::all_of(all.begin(), all.end(), [&](const ObjectRef& object) {
        const auto shape = shapeOf(object);
        return shape && shape->supportsAction(action);
    });
}

bool ImageController::hasPendingSelections() const {
    return m_toolController && m_toolController->hasPendingSelections();
}

bool ImageController::canInvertSelection() const {
    if (hasPendingSelections())
        return true;
    // Selection areas can be inverted, Smart Move pieces cannot (the answer is not virtual).
    return std::any_of(m_selections.begin(), m_selections.end(), [](const ObjectRef& object) {
        // Asked before the selection area, through its own type: as the answer is not virtual, the
        // type of the pointer decides whose answer is given.
        if (const auto* piece = dynamic_cast<const SmartMoveGraphic*>(object.get()))
            return piece->allowsInvertSelection();
        const auto* area = dynamic_cast<const SelectionGraphic*>(object.get());
        return area && area->allowsInvertSelection();
    });
}

// Tells whether a menu command is enabled, by its action name. The groups are tried in turn and
// the first match answers.
bool ImageController::validateUserInterfaceItem(const QString& action) const {
    static const QStringList supportActions = {QStringLiteral("cut:"),
                                               QStringLiteral("delete:"),
                                               QStringLiteral("flatten:"),
                                               QStringLiteral("clearSelection:"),
                                               QStringLiteral("flipHorizontally:"),
                                               QStringLiteral("flipVertically:")};
    static const QStringList alignActions = {
        QStringLiteral("alignHorizontalLeft:"),  QStringLiteral("alignHorizontalCenter:"),
        QStringLiteral("alignHorizontalRight:"), QStringLiteral("alignHorizontalEvenly:"),
        QStringLiteral("alignVerticalTop:"),     QStringLiteral("alignVerticalMiddle:"),
        QStringLiteral("alignVerticalBottom:"),  QStringLiteral("alignVerticalEvenly:")};
    if (supportActions.contains(action))
        return selectedObjectsSupportAction(action);
    if (action == QLatin1String("moveGraphicUp:") || action == QLatin1String("moveGraphicToTop:"))
        return canMoveUp();
    if (action == QLatin1String("moveGraphicDown:") ||
        action == QLatin1String("moveGraphicToBottom:"))
        return canMoveDown();
    // One selected object is enough to enable aligning, and the window need not be frontmost.
    if (alignActions.contains(action))
        return !m_graphics->selectedObjects().isEmpty();
    if (action == QLatin1String("changeBackgroundColor:") || action == QLatin1String("trim:") ||
        action == QLatin1String("rotateImage:") || action == QLatin1String("destructiveCrop:"))
        return editorWindowIsFrontMost() && !m_isCropping;
    // What follows the 15 characters of the prefix is the tag of the cut-out style; a tag without
    // a style disables the item.
    if (action.startsWith(QLatin1String("cutoutFromMenu:")))
        return editorWindowIsFrontMost() && cutoutStyleForTag(action.mid(15)) != nullptr &&
               canCutOut();
    if (action == QLatin1String("invertSelectionPath:"))
        return canInvertSelection();
    if (action == QLatin1String("paste:"))
        return itemsExistInPasteboard(Platform::Pasteboard::general());
    if (action == QLatin1String("duplicate:"))
        return !selectedObjectsAndSelectionGraphics().isEmpty() || hasPendingSelections();
    if (action == QLatin1String("flattenAll:"))
        return canFlattenAll();
    if (action == QLatin1String("selectAll:"))
        return m_document != nullptr;
    if (action == QLatin1String("undoAll:"))
        return canUndoAll();
    // Actions not named above stay enabled.
    return true;
}

// Object list.

void ImageController::addGraphic(const ObjectRef& object) {
    // Tells the tool controller that the coming changes concern the list and not the selection.
    // Each way out of this method has to clear the flag again, the early return included.
    m_toolController->setModifyingArrayButNotSelection(true);
    if (!object || !m_document) {
        m_toolController->setModifyingArrayButNotSelection(false);
        return;
    }
    const auto shape = shapeOf(object);
    // Such a shape goes to the flat list, where addFlatGraphic registers its own step; it does not
    // become m_lastGraphicAdded.
    if (shape && shape->rasterfarian()) {
        addFlatGraphic(object);
    } else {
        registerStep(std::make_unique<InsertObjectsStep>(weakSelf(), CanvasList::Objects,
                                                         QList<ObjectRef>{object}));
        if (auto* undo = undoManager())
            undo->setActionName(newGraphicActionName());
        m_document->addObject(object);
        syncGraphicsContent();
        m_lastGraphicAdded = object;
    }
    objectChanged(object);
    // A shape that still collects points while it is drawn has no final extent yet, so the canvas
    // is not grown for it here.
    if (!isAppendingPoints(m_lastGraphicAdded))
        autoExpandCanvas();
    m_toolController->setModifyingArrayButNotSelection(false);
}

// Selection areas are kept in m_selections and not among the document's objects, so they take
// their own path and are not added to the object selection.
void ImageController::addGraphicAndAddToSelected(const ObjectRef& object) {
    if (object && object->isKindOfClass(QStringLiteral("SelectionGraphic"))) {
        addSelectionGraphic(object);
        return;
    }
    addGraphic(object);
    addGraphicToSelection(object);
}

void ImageController::insertGraphic(const ObjectRef& object, int index) {
    insertGraphics(QList<ObjectRef>{object}, QList<int>{index});
}

void ImageController::insertGraphics(const QList<ObjectRef>& objects, QList<int> indexes) {
    // An empty index list becomes a single 0, which serves one object; several objects need an
    // index each, or the overload below refuses them.
    if (indexes.isEmpty())
        indexes = {0};
    insertGraphics(objects, indexes, true);
}

// Puts the objects in the document and registers one step for all of them. With modifySelection
// they replace the current selection; without it the selection is not set here.
void ImageController::insertGraphics(const QList<ObjectRef>& objects, const QList<int>& indexes,
                                     bool modifySelection) {
    if (objects.isEmpty() || !m_document)
        return;
    // Checked before anything changes, so a refused call leaves the document, the selection and
    // the undo history as they were. Spare indexes are accepted.
    if (indexes.size() < objects.size() || objects.contains(nullptr)) {
        Platform::log("Refused to insert %d objects at %d indexes", int(objects.size()),
                      int(indexes.size()));
        return;
    }
    // The old selection's handles go.
    for (const auto& selected : m_graphics->selectedObjects())
        if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(selected.get()))
            redraw(entry->dirtyKnobRectsWithTolerance(6.0f));
    m_document->insertObjects(objects, QList<qsizetype>(indexes.cbegin(), indexes.cend()));
    // Once for all: with each object's own, a big insertion looked up every blur of the
    // document for every object.
    syncGraphicsContent();
    objectsChanged(objects);
    // Has to follow syncGraphicsContent: only then does the array controller hold the objects that
    // are to be selected.
    if (modifySelection)
        m_graphics->setSelectedObjects(objects);
    registerStep(std::make_unique<InsertObjectsStep>(weakSelf(), CanvasList::Objects, objects));
    if (auto* undo = undoManager())
        undo->setActionName(newGraphicActionName());
}

void ImageController::insertGraphicAndAddToSelected(const ObjectRef& object, int index) {
    insertGraphic(object, index);
    addGraphicToSelection(object);
}

void ImageController::removeGraphic(const ObjectRef& object) {
    removeGraphics(QList<ObjectRef>{object});
}

void ImageController::removeGraphics(const QList<ObjectRef>& objects) {
    removeGraphics(objects, false);
}

// Takes objects out of the document, the selection and the hover state, and registers one step
// that remembers their places. With `empty` set, text editing is not ended and no step is
// registered. Objects that are null or not in the list are passed over.
void ImageController::removeGraphics(const QList<ObjectRef>& objects, bool empty) {
    if (m_view)
        m_view->clearSnapLines();
    if (objects.isEmpty() || !m_document)
        return;
    m_graphics->setAvoidsEmptySelection(false);
    // List and selection are read before anything is removed, so the indexes gathered below all
    // refer to the same, complete list.
    const QList<ObjectRef> list = m_graphics->arrangedObjects();
    const QList<int> selection = m_graphics->selectionIndexes();
    QList<std::pair<int, ObjectRef>> removed;
    QList<int> dropped;
    QList<QRectF> areas;
    for (const auto& object : objects) {
        const qsizetype index = object ? list.indexOf(object) : -1;
        // An object given twice is noted once; otherwise the undo step would hold it twice.
        if (index >= 0 && !std::any_of(removed.begin(), removed.end(),
                                       [&](const auto& pair) { return pair.second == object; })) {
            removed.append({int(index), object});
            if (selection.contains(int(index)))
                dropped.append(int(index));
            // What the object covered is drawn again without it.
            if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get())) {
                areas += entry->dirtyRects();
                areas += entry->dirtyKnobRectsWithTolerance(
                    float(m_view ? m_view->knobRadiusTolerance() : 5.0));
            }
        }
        if (object && object == m_hoverObject)
            clearHoverObject();
        // A shape still collecting points stays the last one added until it is finished; once
        // removed it must not count for autoExpandCanvas any more.
        if (object && object == m_lastGraphicAdded && isAppendingPoints(object))
            m_lastGraphicAdded = nullptr;
        if (!empty && object)
            m_toolController->endEditingGraphic(object);
    }
    // What stays selected is worked out with the old indexes and set before the document's list
    // shrinks, while those indexes still fit.
    QList<int> keep;
    for (const int index : selection)
        if (!dropped.contains(index))
            keep.append(index);
    // Names the base class explicitly, so the override of SelectionNotifyingArrayController, if
    // there is one, is bypassed.
    m_graphics->Platform::ArrayController::setSelectionIndexes(keep);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (*it && m_document->objects().contains(*it))
            m_document->removeObject(*it);
    syncGraphicsContent();
    redraw(areas);
    if (empty || removed.isEmpty())
        return;
    // Sorted by rising index, so that objects put back one after another find their places. From
    // [a, b, c, d] without b and d, inserting b at 1 gives [a, b, c], and then d fits at 3; the
    // other way round, 3 would lie beyond the end of [a, c].
    std::sort(removed.begin(), removed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ObjectRef> again;
    QList<int> at;
    for (const auto& [index, object] : removed) {
        again.append(object);
        at.append(index);
    }
    registerStep(std::make_unique<RemoveObjectsStep>(weakSelf(), CanvasList::Objects, again, at));
}

// Flat list.

void ImageController::addFlatGraphic(const ObjectRef& object) {
    if (!object || !m_document)
        return;
    m_document->addFlatGraphic(object);
    syncGraphicsContent();
    objectChanged(object);
    registerStep(std::make_unique<InsertObjectsStep>(weakSelf(), CanvasList::Flat,
                                                     QList<ObjectRef>{object}));
}

void ImageController::insertFlatGraphic(const ObjectRef& object, int index) {
    if (!object || !m_document)
        return;
    m_document->insertFlatGraphic(object, index);
    syncGraphicsContent();
    objectChanged(object);
    registerStep(std::make_unique<InsertObjectsStep>(weakSelf(), CanvasList::Flat,
                                                     QList<ObjectRef>{object}));
}

void ImageController::removeFlatGraphic(const ObjectRef& object) {
    if (!object || !m_document)
        return;
    // The index has to be read before the removal, as the undo step needs the place the object
    // had. An object not in the flat list ends the call without a step.
    const qsizetype index = m_document->flattenedObjects().indexOf(object);
    if (index < 0)
        return;
    m_document->removeFlatGraphic(object);
    syncGraphicsContent();
    objectChanged(object);
    flatPictureChanged();
    registerStep(std::make_unique<RemoveObjectsStep>(
        weakSelf(), CanvasList::Flat, QList<ObjectRef>{object}, QList<int>{int(index)}));
}

// Selection graphics.

void ImageController::addSelectionGraphic(const ObjectRef& graphic) {
    if (!graphic)
        return;
    addSelectionGraphics({graphic});
    m_lastGraphicAdded = graphic;
}

// Appends the areas to m_selections, has the document observe them and redraws their knobs. Null
// entries are skipped.
void ImageController::addSelectionGraphics(const QList<ObjectRef>& graphics) {
    if (graphics.isEmpty())
        return;
    QList<QRectF> knobs;
    bool undoable = true;
    for (const auto& graphic : graphics) {
        if (!graphic)
            continue;
        m_selections.append(graphic);
        if (m_document)
            m_document->startObservingObject(graphic);
        if (const auto* entry = dynamic_cast<DocumentObjectProtocol*>(graphic.get()))
            knobs += entry->dirtyKnobRectsWithTolerance(
                float(m_view ? m_view->knobRadiusTolerance() : 5.0));
        // One graphic that does not allow undo keeps the whole batch from being registered.
        undoable = undoable && allowsUndo(graphic);
    }
    redraw(knobs);
    m_selectionModified = true;
    if (undoable)
        registerStep(
            std::make_unique<InsertObjectsStep>(weakSelf(), CanvasList::Selections, graphics));
}

void ImageController::removeSelectionGraphics(const QList<ObjectRef>& given) {
    // A copy: the argument may be the list itself, which is emptied below.
    const QList<ObjectRef> graphics = given;
    if (graphics.isEmpty())
        return;
    if (m_hoverObject && graphics.contains(m_hoverObject))
        clearHoverObject();
    bool undoable = true;
    // Observation ends and the area is redrawn while the graphics are still in m_selections; they
    // are taken out in the loop after this one.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (!*it)
            continue;
        if (m_document)
            m_document->stopObservingObject(*it);
        objectChanged(*it);
        undoable = undoable && allowsUndo(*it);
    }
    for (const auto& graphic : graphics)
        m_selections.removeOne(graphic);
    // Set after the loop on purpose: objectChanged goes through redrawObjects, which clears the
    // flag.
    m_selectionModified = true;
    if (undoable)
        registerStep(
            std::make_unique<RemoveObjectsStep>(weakSelf(), CanvasList::Selections, graphics));
}

// Canvas geometry.

void ImageController::setCanvasRect(const QRectF& rect) {
    // Refused before any state changes. A width or height of zero passes and is raised to 1
    // further down.
    if (!m_document || !finiteRect(rect) || rect.width() < 0 || rect.height() < 0) {
        Platform::log("Refused the canvas rectangle (%.1f, %.1f, %.1f, %.1f)", rect.x(), rect.y(),
                      rect.width(), rect.height());
        return;
    }
    // Compared as whole pixels, so a rectangle that rounds to the present canvas does nothing and
    // leaves no undo step.
    QRectF r = VistrelHelpers::integralRect(rect);
    const QRectF current = VistrelHelpers::integralRect(canvasRect());
    if (r == current)
        return;
    if (r.width() == 0)
        r.setWidth(1);
    if (r.height() == 0)
        r.setHeight(1);
    // The rectangle that takes this change back when given to this same method. Growing a canvas
    // of 100 by 80 by 10 on the left means r = (-10, 0, 110, 80): the objects move by (10, 0) and
    // back is (10, 0, 100, 80), which moves them by (-10, 0) and restores the size.
    const QRectF back(-r.x(), -r.y(), current.width(), current.height());
    registerStep(ReshapeCanvasStep::rect(weakSelf(), back));
    {
        // The step above already covers everything done in this block; a step for each part would
        // undo the same change twice. The scope ends before the overlays and the zoom are brought
        // up to date.
        UndoRegistrationOff off(undoManager());
        shiftCanvasByVector(QPointF(-r.x(), -r.y()));
        m_document->setCanvasSize(r.size());
        m_document->markThumbnailDirty();
        flatPictureChanged();
    }
    if (m_cropViewController)
        m_cropViewController->canvasRectChanged();
    updateOverlaysForCanvas();
    zoomFitIfNotCropping();
}

void ImageController::updateOverlaysForCanvas() {
    if (m_canvasMaskView)
        m_canvasMaskView->setCanvasRect(canvasRect());
    // The cut-out mask follows the canvas only while a cut-out is being tracked.
    if (m_isTrackingCutout && m_cutoutMaskView)
        m_cutoutMaskView->setCanvasRect(canvasRect());
}

void ImageController::canvasGeometryChanged() {
    updateOverlaysForCanvas();
    // The view's frame, scroll range and flat picture are laid out for the canvas size; a
    // new picture of another size (a rotation, a cut-out, their undo) needs them laid out
    // again even when the zoom stays.
    if (m_view)
        m_view->adjustFrameAndOrigin();
}

// Changes the size while the selection is cleared. With moveOrigin the content moves by the
// difference, so it keeps its distance to the right and bottom edges: from 100 by 80 to 130 by 90
// everything moves by (30, 10). Without it, content stays where it is and space is added or cut at
// the right and bottom.
void ImageController::setCanvasSize(const QSizeF& size, bool moveOrigin) {
    if (!m_document)
        return;
    clearSelection();
    // Read before the change, both for the undo step and for the shift.
    const QSizeF old = m_document->canvasSize();
    registerStep(ReshapeCanvasStep::size(weakSelf(), old, moveOrigin));
    UndoRegistrationOff off(undoManager());
    if (moveOrigin)
        shiftCanvasByVector(QPointF(size.width() - old.width(), size.height() - old.height()));
    m_document->setCanvasSize(size);
    m_document->markThumbnailDirty();
    updateOverlaysForCanvas();
    zoomFitIfNotCropping();
}

// Moves everything that is placed in canvas coordinates: the original crop rectangle, the Smart
// Move state, both object lists and the background. Anything left out would slip against the
// picture. It registers no step itself; the callers do that.
void ImageController::shiftCanvasByVector(const QPointF& vector) {
    if (!m_document)
        return;
    m_originalCropRect.translate(vector);
    m_smartMoveManager->shiftCanvasByVector(vector);
    for (const auto* list : {&m_document->objects(), &m_document->flattenedObjects()}) {
        // Walks a copy, so a list that changes while its objects react does not upset the loop.
        const ImageDocumentData::ObjectList snapshot = *list;
        for (const auto& object : snapshot)
            if (auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()))
                entry->canvasShiftedBy(vector);
    }
    const auto& data = m_document->docData();
    data->setBackgroundPosition(data->backgroundPosition() + vector);
}

// Grows the canvas to take in the selected objects, the hover object and the last one added, if
// the user default allows it. It does not shrink it, because the canvas itself is part of the
// union.
void ImageController::autoExpandCanvas() {
    if (!m_document || m_ignoreAutoExpandCanvas ||
        !Platform::UserDefaults::standardUserDefaults().boolForKey(
            QString::fromLatin1(kAutomaticallyExpandCanvasKey)))
        return;
    const QRectF c = m_document->canvasRect();
    QRectF r = c;
    QList<ObjectRef> objects = m_graphics->selectedObjects();
    if (m_hoverObject)
        objects.append(m_hoverObject);
    if (m_lastGraphicAdded) {
        objects.append(m_lastGraphicAdded);
        // A finished object counts once and is then forgotten; one that still collects points is
        // kept for the next call.
        if (!isAppendingPoints(m_lastGraphicAdded))
            m_lastGraphicAdded = nullptr;
    }
    if (!objects.isEmpty())
        r = unite(c, GraphicsHelpers::boundingBoxOfObjects(objects));
    // Written as a negated "greater than", so a NaN size ends here too. Equal rectangles mean that
    // everything already lies inside.
    if (!(r.width() > 0 && r.height() > 0) || r == c)
        return;
    // The growth is an undo step of its own, undone before the change that caused it.
    if (Platform::UndoManager* undo = undoManager(); undo && undo->groupingLevel() > 0) {
        // Closes the group that holds the causing change and opens a new one, into which the step
        // registered by setCanvasRect falls. With no group open there is nothing to split.
        undo->endUndoGrouping();
        undo->beginUndoGrouping();
    }
    setCanvasRect(r);
}

// Scales the whole picture to a new size, contents included, unlike setCanvasSize, which changes
// only the canvas. False means the size, or the lack of a document or of a present size, made it
// impossible, and nothing was changed.
bool ImageController::resizeTo(const QSizeF& size) {
    const QSizeF old = canvasSize();
    if (!m_document || !std::isfinite(size.width()) || !std::isfinite(size.height()) ||
        !(size.width() > 0) || !(size.height() > 0) || !(old.width() > 0) || !(old.height() > 0)) {
        Platform::log("Refused to resize the image to %.1f by %.1f", size.width(), size.height());
        return false;
    }
    clearSelection();
    // Keeps only the old size: the steps of setCanvasSize and of the scaled objects fall under the
    // switched-off registration below.
    registerStep(ReshapeCanvasStep::resize(weakSelf(), old));
    {
        UndoRegistrationOff off(undoManager());
        // Each axis has its own factor, so proportions may change: from 200 by 100 to 100 by 100,
        // sx is 0.5 and sy is 1. The division is sound because a zero old size was refused above.
        const float sx = float(size.width() / old.width());
        const float sy = float(size.height() / old.height());
        // Without moving the origin, as the scaling below already brings each object to its new
        // place.
        setCanvasSize(size, false);
        for (const auto* list : {&m_document->objects(), &m_document->flattenedObjects()}) {
            const ImageDocumentData::ObjectList snapshot = *list;
            for (const auto& object : snapshot)
                if (auto* entry = dynamic_cast<DocumentObjectProtocol*>(object.get()))
                    entry->scaleByXbyY(sx, sy);
        }
        const auto& data = m_document->docData();
        const QSizeF bs = data->backgroundSize();
        const QPointF bp = data->backgroundPosition();
        // The background has its own size and position and must be scaled by the same factors to
        // stay under the objects.
        data->setBackgroundSize(QSizeF(bs.width() * sx, bs.height() * sy));
        data->setBackgroundPosition(QPointF(bp.x() * sx, bp.y() * sy));
    }
    flatPictureChanged();
    if (m_view)
        m_view->zoomToFitIfNecessary();
    return true;
}

// Moves a point outside the canvas to the nearest edge; the right and bottom edges count as
// inside. On a canvas of 100 by 80 at the origin, (120, -5) becomes (100, 0). Without a document
// the canvas is the zero rectangle, and the result is (0, 0).
QPointF ImageController::newPointConstrainedToCanvas(const QPointF& p) const {
    const QRectF c = canvasRect();
    return {std::min(std::max(p.x(), c.left()), c.right()),
            std::min(std::max(p.y(), c.top()), c.bottom())};
}

void ImageController::setDocumentBackgroundColor(const Platform::Color& color) {
    if (!m_document)
        return;
    // Fetched before the new colour is set, since the undo step has to carry the old one.
    const Platform::Color old = backgroundColor();
    registerStep(ReshapeCanvasStep::backgroundColor(weakSelf(), old));
    m_document->docData()->setBackgroundColor(color);
    m_document->markThumbnailDirty();
    flatPictureChanged();
}

// While cropping, the zoom is left as it is and only the frame is laid out again; otherwise the
// picture is also fitted anew.
void ImageController::zoomFitIfNotCropping() {
    if (!m_view)
        return;
    if (m_isCropping)
        m_view->adjustFrameAndOrigin();
    else
        m_view->zoomFitAndAdjustFrame();
}

// Zoom bookkeeping.

void ImageController::setDocZoomLevel(double amount) {
    if (m_view)
        m_view->setInLiveZoom(true);
    // Each call cancels the pending end of the live zoom and schedules another, so a quick run of
    // zoom changes ends once, after the last of them, and not between two.
    m_liveZoomTimer.cancel();
    Platform::Clock& clock = m_clock ? *m_clock : Platform::Clock::system();
    // Holds the controller weakly, as it may be gone by the time the timer fires.
    m_liveZoomTimer = clock.schedule(std::chrono::milliseconds(0), [weak = weakSelf()] {
        if (const auto controller = weak.lock())
            controller->liveZoomComplete();
    });
    // Stored in the document, from which setDocument reads it back for the view's slider.
    if (m_document)
        m_document->setZoomValue(amount);
}

void ImageController::liveZoomComplete() {
    if (m_view)
        m_view->setInLiveZoom(false);
}

void ImageController::setImageViewZoomLevel(double amount) {
    if (m_view)
        m_view->setZoomSliderValue(amount);
}

void ImageController::zoomImageViewToFit() {
    if (m_view)
        m_view->zoomFitInWindow();
}
