#pragma once

#include "Common/Effects/EffectTargetProtocol.h"
#include "Libraries/Visorix/EUIObject.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/Document/DocumentCanvasListener.h"
#include "QuorbitEditor/EditorCanvas/CanvasCursor.h"
#include "QuorbitEditor/EditorCanvas/CanvasInputEvent.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CanvasViewProtocol;
class FilterGraphic;
class CutoutStyle;
class Cutout;
class CutoutMaskView;
class CropViewController;
class CanvasMaskView;
class QAction;
class QImage;
namespace Platform {
class Bitmap;
}
class EffectsControllerProtocol;
class ImageDocument;
class ImageDocumentData;
class KRVVision;
class DetectionProgressProtocol;
class EUIObjectCanvas;
class ImageGraphic;
class SmartMoveCanvas;
class SmartMoveGraphic;
class SmartMoveManager;
namespace Platform {
class BezierPath;
}
class OCRCommandsProtocol;
class SelectionNotifyingArrayController;
class ShapeGraphic;
class ToolControllerProtocol;
class ToolProtocol;
namespace Platform {
class ArrayController;
class DispatchQueue;
class Pasteboard;
class UndoManager;
class UndoStep;
} // namespace Platform

// The controller of one image document's canvas: every object enters and leaves the
// document's lists here, each change registering its inverse with the document's undo
// manager, and every observed change of an object is turned into redrawing here. Main
// thread only. Made with create() (the document holds it weakly).
class ImageController : public Platform::Object,
                        public DocumentCanvasListener,
                        public EffectTargetProtocol {
public:
    // The canvas as the target of the document's effects: they join the document's
    // renderer, and their canvas moves go through setCanvasRect.
    void addEffect(const Platform::ObjectRef& effect) override;
    void removeEffect(const Platform::ObjectRef& effect) override;
    void adjustCanvasRect(const QRectF& rect) override;
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& effect) const override;
    QList<Platform::ObjectRef> appliedEffects() const override;
    QRectF currentTargetRect() const override;
    void setShadow(const std::optional<Platform::Shadow>& shadow) override;
    void flattenAll() override;
    qint64 annotationObjectCount() const override;
    void addProxy(const Platform::ObjectRef& proxy) override;
    void removeProxy(const Platform::ObjectRef& proxy) override;
    bool isReal() const override { return true; }
    // The document's file, whose capture metadata the capture information shows.
    QString fileURL() const override;

    static std::shared_ptr<ImageController>
    create(CanvasViewProtocol* view, std::shared_ptr<EffectsControllerProtocol> effects,
           std::shared_ptr<ImageDocument> document);
    ~ImageController() override;

    QString className() const override { return QStringLiteral("ImageController"); }

    // Binding.
    const std::shared_ptr<ImageDocument>& document() const { return m_document; }
    void setDocument(const std::shared_ptr<ImageDocument>& document);
    CanvasViewProtocol* editorImageView() const { return m_view; }
    // The overlays this controller put on its former view (the canvas edges, the cut-out
    // guide) go with the binding: the view shows another document's canvas next.
    void setEditorImageView(CanvasViewProtocol* view);
    ToolControllerProtocol& toolController() { return *m_toolController; }
    const std::shared_ptr<ToolControllerProtocol>& sharedToolController() const {
        return m_toolController;
    }
    // What makes each new controller's tool controller: without one it is the real
    // ToolController; tests install doubles. Returns the maker it replaced.
    using ToolControllerMaker =
        std::function<std::shared_ptr<ToolControllerProtocol>(ImageController&)>;
    static ToolControllerMaker setToolControllerMaker(ToolControllerMaker maker);
    // The text-recognition commands, made on first use by the installed maker; null when
    // the program installed none. Returns the maker it replaced.
    using OCRCommandsMaker = std::function<std::shared_ptr<OCRCommandsProtocol>(ImageController&)>;
    static OCRCommandsMaker setOCRCommandsMaker(OCRCommandsMaker maker);
    OCRCommandsProtocol* ocrCommands();
    EffectsControllerProtocol* effectsController() const { return m_effects.get(); }
    SelectionNotifyingArrayController& graphicsArrayController() { return *m_graphics; }
    Platform::ArrayController& flatGraphicsArrayController() { return *m_flatGraphics; }
    const QList<Platform::ObjectRef>& selectionsArray() const { return m_selections; }
    Platform::UndoManager* undoManager() const override;
    // The canvas's one vision facade, made on first use; `krvVision` never makes one.
    KRVVision& visorix();
    KRVVision* krvVision() const { return m_visorix.get(); }
    // The facade as jobs hold it while they run.
    std::shared_ptr<KRVVision> sharedVisorix();
    // The serial queue the canvas's vision jobs run on, one at a time, so that no two of
    // them reach the facade at once; the main thread calls the facade only while the
    // jobs' modal sheet keeps the canvas from asking.
    std::shared_ptr<Platform::DispatchQueue> visionQueue();
    // The flattened half of the canvas at the document's scale, as an image of the canvas
    // size; none for an empty canvas. Kept while the document's revision stays, so clicks
    // and fills on an unchanged document render it once.
    std::optional<Platform::Image> renderFlatCanvasImage() const;

    // Queries.
    QRectF canvasRect() const;
    QSizeF canvasSize() const;
    Platform::Color backgroundColor() const;
    bool textModificationsAllowed() const;
    bool shapeGraphicIsBelowGraphic(const Platform::ObjectRef& a,
                                    const Platform::ObjectRef& b) const;
    const Platform::ObjectRef& hoverObject() const { return m_hoverObject; }
    void setHoverObject(const Platform::ObjectRef& object);
    void clearHoverObject();
    const Platform::ObjectRef& lastGraphicAdded() const { return m_lastGraphicAdded; }
    bool ignoreAutoExpandCanvas() const { return m_ignoreAutoExpandCanvas; }
    void setIgnoreAutoExpandCanvas(bool on) { m_ignoreAutoExpandCanvas = on; }
    int thumbnailDirtyCount() const { return m_thumbnailDirtyCount; }

    // DocumentCanvasListener. A changed object (but a selection) changes the document's
    // revision and is redrawn; `redrawObject` only redraws (hover, selection, editing state).
    void objectChanged(const Platform::ObjectRef& object) override;
    // The same for several at once: the document's blurs are looked up once for all.
    void objectsChanged(const QList<Platform::ObjectRef>& objects);
    void redrawObject(const Platform::ObjectRef& object);
    void redrawObjects(const QList<Platform::ObjectRef>& objects);
    void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) override;
    bool selectionModified() const override { return m_selectionModified; }
    void setSelectionModified(bool modified) override { m_selectionModified = modified; }

    // Menu validation.
    bool zOrderPossible() const;
    bool isTop(const Platform::ObjectRef& object) const;
    bool isBottom(const Platform::ObjectRef& object) const;
    bool canMoveUp() const;
    bool canMoveDown() const;
    bool editorWindowIsFrontMost() const;
    bool areThereItemsSelected() const;
    bool selectedObjectsSupportAction(const QString& action) const;
    bool canInvertSelection() const;
    // Wand clicks whose regions are still being computed off the main thread.
    bool hasPendingSelections() const;
    // Whether the command named by its action ("delete:", "moveGraphicUp:", …) is enabled.
    bool validateUserInterfaceItem(const QString& action) const;

    // Selection. The object selection is always in list order (back to front).
    void clearSelection();
    void clearSelectionIncludingSelectionGraphics(bool includingSelectionGraphics);
    void addGraphicToSelection(const Platform::ObjectRef& object);
    QList<Platform::ObjectRef> selectedObjects() const;
    // Each selected object followed by its children.
    QList<Platform::ObjectRef> selectedObjectsIncludingChildren() const;
    QList<Platform::ObjectRef> selectedObjectsAndSelectionGraphics() const;
    // The selection and a polygon still being drawn point by point.
    QList<Platform::ObjectRef> objectsToRenderSelectionHandlesOn() const;
    QList<Platform::ObjectRef> objectsIntersectingRect(const QRectF& rect) const;
    void removeGraphicsFromSelection(const QList<Platform::ObjectRef>& objects);
    void replaceSelectedGraphics(const QList<Platform::ObjectRef>& objects,
                                 const QList<Platform::ObjectRef>& selection);
    // Objects that remove themselves when deselected (selection marquees, empty texts) leave
    // the document.
    void deselectAndRemoveGraphics(const QList<Platform::ObjectRef>& objects,
                                   const std::optional<QList<Platform::ObjectRef>>& selection);
    // A click: with Shift or Ctrl it toggles the object, else the object alone is selected.
    void selectGraphic(const Platform::ObjectRef& object, const CanvasInputEvent& event);
    bool selectGraphicsInRect(const QRectF& rect, bool addToCurrentSelection);
    void selectAll();
    void endEditingOnSelectedObjects();
    // Removes the selected objects and fills and removes the selection areas.
    void deleteSelection();

    // Stacking order: "Bring to Front", "Bring Forward", "Send Backward", "Send to Back".
    void moveGraphicToTop() { moveUpInZOrderToTop(true); }
    void moveGraphicUp() { moveUpInZOrderToTop(false); }
    void moveGraphicDown() { moveDownInZOrderToBottom(false); }
    void moveGraphicToBottom() { moveDownInZOrderToBottom(true); }
    void moveUpInZOrderToTop(bool toTop);
    void moveDownInZOrderToBottom(bool toBottom);
    // The index counts positions in the list before the removal.
    void arrangeGraphic(const Platform::ObjectRef& object, int index);
    // Where a new object goes by its area: in front of the frontmost larger object.
    int findGraphicZOrderPosition(const Platform::ObjectRef& object) const;
    void moveFlatObject(const Platform::ObjectRef& object, int position);

    // Alignment of the selected objects.
    void alignHorizontalLeft();
    void alignHorizontalCenter();
    void alignHorizontalRight();
    void alignHorizontalEvenly();
    void alignVerticalTop();
    void alignVerticalMiddle();
    void alignVerticalBottom();
    void alignVerticalEvenly();

    // Hit testing. Points are canvas view units.
    Platform::ObjectRef graphicUnderPoint(const QPointF& point) const;
    Platform::ObjectRef selectionUnderPoint(const QPointF& point) const;
    Platform::ObjectRef hitGraphicForMousePoint(const QPointF& point);
    Platform::ObjectRef mouseDownHitTestAndSelect(const CanvasInputEvent& event);
    // A selected object or child whose knob is under the point, else a Smart Move piece
    // there, else `hit`.
    Platform::ObjectRef childGraphicForKnobUnderPoint(const QPointF& point,
                                                      const Platform::ObjectRef& hit) const;
    Platform::ObjectRef findChildSmartGraphicOn(const Platform::ObjectRef& hit,
                                                const QPointF& point) const;
    bool shouldIgnoreGraphic(const Platform::ObjectRef& object);
    // The view's knob radius times the document's scale: knob grabs and knob cursors.
    double calculateKnobTolerance() const;
    float knobTolerance() const { return float(calculateKnobTolerance()); }
    void refreshDisplayForMouseLocation(const QPointF& point);
    Platform::ObjectRef checkForSmartMoveEUIObject(const Platform::ObjectRef& object,
                                                   const QPointF& point) const;

    // Smart Move (ImageControllerSmartMove.cpp): the objects detection found in the flat
    // canvas (the manager's list) and inside each image object (its handler's list), kept
    // right with undo as pieces are moved, flattened and deleted. Main thread, except the
    // detection itself (below).
    SmartMoveManager& smartMoveManager() { return *m_smartMoveManager; }
    // What Smart Move pieces and image objects need of this canvas.
    std::shared_ptr<SmartMoveCanvas> smartMoveCanvas();
    EUIObjectCanvas& euiObjectCanvas();
    // Tolerance on the scale the user sees (0 to 100) and the one detection takes.
    static double convertValueFromRealToAdjusted(double real);
    static double convertValueFromAdjustedToReal(double adjusted);
    double calculateBestSmartMoveTolerance(const Platform::Image& image);
    // A detection run: what it needs of the canvas, captured on the main thread so that the
    // job reads nothing of the canvas while it runs on the canvas's vision queue.
    struct Detection {
        std::shared_ptr<KRVVision> vision;
        std::shared_ptr<OCRCommandsProtocol> ocr;
        std::shared_ptr<DetectionProgressProtocol> progress;
        double scale = 1;
        // The objects of an image (zero size: not scaled), smallest first, in document
        // points relative to it; none when there is no image or the run was cancelled
        // (the cancel action then runs). Any thread. The sheet's Cancel is wired to the
        // facade on the main thread before the job starts (`cancelOnSheet`), so nothing
        // of the sheet is written from the job.
        std::optional<QList<EUIObjectRef>>
        calculateEUIObjectsWithImage(const Platform::Image& image, const QSizeF& scaledSize,
                                     double tolerance, const std::function<void()>& cancel) const;
        void cancelOnSheet() const;
        static void updateTextOfEUIObjects(const QList<EUIObjectRef>& objects, const QSizeF& target,
                                           const QSizeF& source);
    };
    Detection detection(const std::shared_ptr<DetectionProgressProtocol>& progress);
    // Main thread: a detection's results installed.
    void installCanvasEUIObjects(const std::optional<QList<EUIObjectRef>>& objects);
    void installEUIObjectsOnGraphic(const std::shared_ptr<ImageGraphic>& graphic,
                                    QList<EUIObjectRef> objects);
    // The outlines the Move tool pulses: the canvas list's, then each image object's, at most
    // 1000 / (N + 1) rectangles each (the largest); empty ones left out.
    QList<Platform::BezierPath> smartMovePathsPerObject() const;
    static Platform::BezierPath combinePathForEUIObjectArray(const QList<EUIObjectRef>& objects,
                                                             int maxCount);
    void clearAllSmartMoveGraphics();
    // The lists and the pieces go; the facade's store is left to the next detection's job.
    void clearSmartMoveLists();
    void translatePotentialSmartObjects(const Platform::ObjectRef& graphic,
                                        const QPointF& translation);
    void addEUIObjectsToCanvasListFromFlattened(const Platform::ObjectRef& graphic);
    void undoFlattenEUIObjectTransfer(const QList<EUIObjectRef>& objects, bool shouldRemove);
    void removeEUIObjectsFromSmartGraphic(const std::shared_ptr<SmartMoveGraphic>& piece);
    void removeEUIObjects(const QList<EUIObjectRef>& objects,
                          const std::shared_ptr<SmartMoveGraphic>& piece);
    std::optional<Platform::BezierPath> imagePathForCurrentEUIObject(const QImage& mask) const;
    // A press on a detected object: the piece standing for it, selected.
    bool smartMoveGhostExistsWithHitGraphic(const Platform::ObjectRef& hit);
    std::shared_ptr<SmartMoveGraphic>
    createSmartMoveGraphicWithParent(const Platform::ObjectRef& parent);
    std::shared_ptr<SmartMoveGraphic>
    swapHitGraphicForTopMostEUIObject(const std::shared_ptr<SmartMoveGraphic>& piece);

    // Cursors.
    CanvasCursor currentCursor();
    CanvasCursor knobCursorForMouseLocation(const QPointF& point);
    CanvasCursor mouseCursorForSelectedObjectsAtPoint(const QPointF& point) const;
    CanvasCursor cursorForKnobsOfGraphic(const Platform::ObjectRef& object,
                                         const QPointF& point) const;
    CanvasCursor cursorForHotKnobsOfGraphic(const Platform::ObjectRef& object,
                                            const QPointF& point) const;
    void invalidateCursorRects();

    // Mouse input (the view hands over its events).
    void mouseDown(const CanvasInputEvent& event);
    void mouseDragged(const CanvasInputEvent& event);
    void mouseUp(const CanvasInputEvent& event);
    void mouseMoved(const CanvasInputEvent& event);
    void singleMouseDown(const CanvasInputEvent& event);
    void doubleMouseDown(const CanvasInputEvent& event);
    void textViewMouseDown(const CanvasInputEvent& event);
    void setThisIsAMouseClickToNO() { m_thisIsAMouseClick = false; }
    bool thisIsAMouseClick() const { return m_thisIsAMouseClick; }
    bool shouldDrawWhileDragging() const { return m_shouldDrawWhileDragging; }
    bool isPanning() const { return m_isPanning; }
    bool isSpaceBarDown() const { return m_isSpaceBarDown; }
    const Platform::ObjectRef& lastGraphicHit() const { return m_lastGraphicHit; }
    bool mustDragToCreate();
    bool wandOrLassoExists() const;
    bool shouldReplaceTextFrom(const Platform::ObjectRef& object) const;
    void clearSmartMoveGraphicsFromSelection();
    // One undo step restoring each object of the document to its knobs before a gesture; the
    // tool controller's gestures register theirs with it at their end.
    void registerKnobsUndoStep(
        const QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>>& knobs);
    void modifyKnobAtPoint(const QPointF& point, const Platform::ObjectRef& graphic);
    void moveGraphic(const Platform::ObjectRef& graphic, const CanvasInputEvent& event);
    void createNewGraphicAtPoint(const QPointF& point);
    bool fillSelectionWithGraphic(const Platform::ObjectRef& selection, const QPointF& point);
    QList<Platform::ObjectRef>
    graphicsToMoveWhenSelectingGraphic(const Platform::ObjectRef& g) const;
    // Append-points mode: a polygon drawn click by click.
    bool isInAppendPointsMode() const;
    void appendFreeformPoint(const QPointF& point);
    void adjustLatestPolygonPointWithEvent(const CanvasInputEvent& event);
    void moveLatestPointTo(const QPointF& point);
    void cancelPolygonDrawing();
    void endAppendPointsMode();

    // Keyboard input.
    void keyDown(const CanvasInputEvent& event);
    void keyUp(const CanvasInputEvent& event);
    static bool isSpaceBarInEvent(const CanvasInputEvent& event);
    bool beginEditingTextObjectWithKeyEvent(const CanvasInputEvent& event);
    // Escape: backs out of the current state one step at a time.
    void cancelOperation();
    // Arrow keys: one document pixel, with Shift one point.
    void nudgeSelection(const QPointF& direction, const CanvasInputEvent& event);
    // What the controller cannot handle goes on (the editor's key table, menus).
    void setNextResponder(std::function<void(const CanvasInputEvent&)> responder) {
        m_nextResponder = std::move(responder);
    }

    // Snapping.
    QList<Platform::ObjectRef>
    snappableObjectsMinus(const QList<Platform::ObjectRef>& excluded) const;
    void showSnapLinesForObj(const Platform::ObjectRef& object);
    void toggleCanvasSnapping();

    // Object list.
    void addGraphic(const Platform::ObjectRef& object);
    void addGraphicAndAddToSelected(const Platform::ObjectRef& object);
    void insertGraphic(const Platform::ObjectRef& object, int index);
    void insertGraphics(const QList<Platform::ObjectRef>& objects, QList<int> indexes);
    void insertGraphics(const QList<Platform::ObjectRef>& objects, const QList<int>& indexes,
                        bool modifySelection);
    void insertGraphicAndAddToSelected(const Platform::ObjectRef& object, int index);
    void removeGraphic(const Platform::ObjectRef& object);
    void removeGraphics(const QList<Platform::ObjectRef>& objects);
    void removeGraphics(const QList<Platform::ObjectRef>& objects, bool empty);

    // Flattening: the objects move from the object list to the end of the flat list, in list
    // order, as one undo step; selection marquees are only removed.
    void flattenObjects(const QList<Platform::ObjectRef>& objects);
    void flatten();
    // Whether an object meets the canvas (what "Flatten All" offers; an effect flattens all).
    bool canFlattenAll() const;

    // Flat list.
    void addFlatGraphic(const Platform::ObjectRef& object);
    void insertFlatGraphic(const Platform::ObjectRef& object, int index);
    void removeFlatGraphic(const Platform::ObjectRef& object);

    // Selection graphics.
    void addSelectionGraphic(const Platform::ObjectRef& graphic);
    void addSelectionGraphics(const QList<Platform::ObjectRef>& graphics);
    void removeSelectionGraphics(const QList<Platform::ObjectRef>& graphics);

    // Canvas geometry.
    void setCanvasRect(const QRectF& rect);
    void setCanvasSize(const QSizeF& size, bool moveOrigin);
    void shiftCanvasByVector(const QPointF& vector);
    void autoExpandCanvas();
    // Scales the image and all content; sizes that are not positive and finite are refused
    // (false), registering nothing.
    bool resizeTo(const QSizeF& size);
    QPointF newPointConstrainedToCanvas(const QPointF& point) const;
    void setDocumentBackgroundColor(const Platform::Color& color);
    void zoomFitIfNotCropping();
    // Crop mode (ImageControllerCrop.cpp): the Crop tool's overlay sets the canvas
    // rectangle, undoably, until Crop erases what lies outside or Cancel puts it back.
    void cropToolSelected();
    void nonDestructiveCropToRect(const QRectF& rect) { setCanvasRect(rect); }
    void cropFinished();
    void cancelCrop();
    void clearCropMode();
    void resetCropController();
    CropViewController* cropViewController() const { return m_cropViewController.get(); }
    // The canvas resize overlay in the canvas view's mask slot, made with the first use (over
    // the canvas view when it is the editor's).
    CanvasMaskView* canvasMaskView();
    // A drag beyond the visible area scrolls the canvas view.
    void autoscroll(const CanvasInputEvent& event);
    const QRectF& originalCropRect() const { return m_originalCropRect; }
    void setOriginalCropRect(const QRectF& rect) { m_originalCropRect = rect; }
    bool isCropping() const { return m_isCropping; }

    // Zoom bookkeeping of the view.
    void setDocZoomLevel(double amount);
    void liveZoomComplete();
    void setImageViewZoomLevel(double amount);
    void zoomImageViewToFit();
    // The clock that ends a live zoom (the system clock unless a test gives one).
    void setClock(Platform::Clock* clock) { m_clock = clock; }

    static constexpr const char* kAutomaticallyExpandCanvasKey = "automaticallyExpandCanvas";

    // Clipboard and drops (ImageControllerClipboard.cpp), through the general pasteboard.
    static constexpr const char* kWebPageCaptureStartNotification =
        "com.korvane.vistrel.webPageCaptureStart";
    static constexpr const char* kWebPageCaptureURLKey = "webPageCaptureURLKey";
    // "copy:", "copyAll:", "cut:", "paste:", "duplicate:"; false for another action.
    bool performClipboardAction(const QString& action);
    // The object commands of the menus and the toolbar: "delete:", the stacking and
    // alignment actions, "clearSelection:" and "toggleCanvasSnapping:"; false for another.
    bool performObjectCommand(const QString& action);
    void copy();
    void copyAll();
    void cut();
    void paste();
    // Copies of the selected objects, 10 points right of and below them, selected.
    void duplicate();
    void writeToPasteboard(Platform::Pasteboard& pasteboard);
    void writeAllToPasteboard(Platform::Pasteboard& pasteboard);
    static bool itemsExistInPasteboard(Platform::Pasteboard& pasteboard);
    // Where a paste lands: the pointer's place on the canvas view, made whole, or the middle of
    // the visible area when the pointer is elsewhere.
    static QPointF pastePoint(const std::optional<QPointF>& mouse, const QRectF& visible);
    // The objects' bounding box's centre moved onto the point (on whole numbers), each added
    // and selected, the canvas kept as it is; the first object's tool becomes active.
    void placeObjects(const QList<Platform::ObjectRef>& objects, const QPointF& point,
                      bool forceSelect);
    // A dropped address that starts a web-page capture: http or https, not an image.
    static bool isWebPageAddress(const QUrl& url);
    // A drop at the canvas point: true when it was taken (also when its objects come later).
    // A paste's or a drop's objects that come later (a large file read on a worker, a web
    // image) are placed when they come, in the order of the pastes and drops.
    bool dropStuff(Platform::Pasteboard& pasteboard, const QPointF& location);
    // Whether a drag of these types is offered the copy operation.
    static bool acceptsDrag(Platform::Pasteboard& pasteboard, bool fromThisView,
                            bool fromThisApplication);

    // Reshaping the whole image and flipping objects (ImageControllerReshape.cpp).
    // Each object scales about its centre (-1 flips); one undo step scales it back.
    void applyTransformWithScale(const QPointF& scale, const QList<Platform::ObjectRef>& objects);
    QList<Platform::ObjectRef> filterGraphicsWithPredicate(
        const std::function<bool(const Platform::ObjectRef&)>& predicate) const;
    void flipHorizontally();
    void flipVertically();
    // "Undo All": every edit thrown away and the objects the document began with back, as
    // the one step "Revert to Original" that brings the edited state back.
    void undoAll();
    bool canUndoAll() const;
    // Angles in degrees, counter-clockwise as the canvas (y up) turns: 370 is 10, -90 is 270.
    static double normalizedDegrees(double degrees);
    // The picture turned by the angle into its bounding box (rounded to whole pixels); turns
    // by a multiple of 90 are exact. `fill` paints the corners with `background`, or with a
    // 10-pixel checkerboard when it is clear. A null image when the result is over the image
    // limits.
    static QImage createRotatedImage(const QImage& image, double degrees, bool fill,
                                     const Platform::Color& background = Platform::Color());
    // The canvas with its objects painted in, turned, as the new background (undoable, one
    // step); false, with the alert "Unable to Rotate image", when the result is too large.
    // 0 and 360 change nothing.
    bool rotateImageByDegrees(double degrees);
    // The rotate dialog as a window-modal sheet over the canvas view's window.
    void rotateImage();
    // Crop to Canvas: the pixels outside the canvas (or outside the one selection area) erased.
    void destructiveCrop();
    void doDestructiveCropWithRect(const QRectF& rect);
    QRectF selectionRectIntersectingCropWithSelection(const Platform::ObjectRef& selection) const;
    // Crops away the borders of one colour; nothing when nothing or everything would go.
    void trim();
    // The canvas colour dialog.
    void changeBackgroundColor();
    // The document replaced by an empty one on a new background; a snapshot put back.
    void updateDocumentWithNewBackground(const Platform::Bitmap& bitmap, const QRectF& canvasRect,
                                         const Platform::Color& backgroundColor);
    void restoreDocumentFromDocument(const ImageDocument& snapshot);
    // The cut-out of a built-in style by its place ("0" to "7"); none for another text.
    static std::shared_ptr<CutoutStyle> cutoutStyleForTag(const QString& tag);
    // A tag outside the built-in styles is refused (false).
    bool cutoutFromMenu(int tag);
    bool cutoutWithStyle(const std::shared_ptr<CutoutStyle>& style);
    // Whether a cut-out can start (a document, no crop mode).
    bool canCutOut() const;
    // The cut-out overlay takes the canvas mask's place while a cut-out is tracked.
    CutoutMaskView* cutoutMaskView();
    bool isTrackingCutout() const { return m_isTrackingCutout; }
    void restoreCanvasMaskView();
    void removeOverlaysFromView();
    // The overlays, and with canvasGeometryChanged the view, follow the canvas rectangle.
    void updateOverlaysForCanvas();
    void canvasGeometryChanged();
    void removeCutoutMaskView() { restoreCanvasMaskView(); }
    // The overlay's delegate calls: back to the tool before, or the strip (canvas points,
    // relative to the canvas) to take out after the flatten question.
    void cancelCutout();
    void finishCutoutWithCutoutRect(const QRectF& rect);
    // The cut itself with its undo (a snapshot of the document) and redo.
    void doCutout(const std::shared_ptr<Cutout>& cutout);
    // The commands of the Image menu and the context menu ("flatten:", "rotateImage:", ...);
    // false for another action.
    bool performReshapeCommand(const QString& action);

    // The context menu of a secondary click, built afresh each time: what is under the
    // pointer is selected first. Items carry the router's action names; the tool's own items
    // come as actions of their own (ImageControllerContextMenu.cpp).
    struct ContextMenuItem {
        QString title;
        QString action; // empty for a separator, a submenu or an own action
        bool checked = false;
        QList<ContextMenuItem> submenu;
        QAction* own = nullptr;
        bool isSeparator() const { return title.isEmpty() && !own; }
    };
    QList<ContextMenuItem> menuForEvent(const CanvasInputEvent& event, QObject* parent);
    const Platform::ObjectRef& hitObject() const { return m_hitObject; }
    void clearHitObject() { m_hitObject = nullptr; }

private:
    // The pasteboard in place of the general one (null: the general one again), for a test
    // through its accessor (QuorbitEditor/EditorCanvas/tests/ImageControllerTestAccess.h).
    friend struct ImageControllerTestAccess;
    static void setPasteboard(Platform::Pasteboard* pasteboard);

    ImageController() = default;
    void objectChangedAmongFilters(const Platform::ObjectRef& object,
                                   const QList<std::shared_ptr<FilterGraphic>>& filters);
    // The document's blurs, found again only when its object lists change: a drag step
    // changes every moved object twice, and a cast over a thousand objects each time was
    // most of the step.
    QList<std::shared_ptr<FilterGraphic>> documentFilters();
    struct PendingInsert;
    enum class InsertAnswer { Nothing, Objects, Later };
    // Asks the pasteboard's readers for the objects to place around `point`; they are placed
    // after those of every earlier paste or drop still waiting for its answer.
    InsertAnswer insertFromPasteboard(Platform::Pasteboard& pasteboard, const QPointF& point,
                                      bool drop);
    void placeAnsweredInserts();
    std::shared_ptr<ImageController> self();
    std::weak_ptr<ImageController> weakSelf();
    void syncGraphicsContent();
    // Every step of the canvas goes to the document's undo manager with the controller as target.
    void registerStep(std::unique_ptr<Platform::UndoStep> step);
    friend class ReplaceDocumentStep;
    void redraw(const QList<QRectF>& rects);
    // The flat picture changed as a whole (canvas, background, effects): a new revision, and
    // the view's flat picture is made again.
    void flatPictureChanged();
    std::shared_ptr<ToolProtocol> activeTool();
    void redrawKnobs(const Platform::ObjectRef& object);
    void passOn(const CanvasInputEvent& event);
    void clearSmartMoveGraphicsOutsideOfPoint(const QPointF& point);
    void setCursor(const CanvasCursor& cursor);
    void selectRootGraphic(const Platform::ObjectRef& graphic, const CanvasInputEvent& event);
    void updateGraphicStateWithHitGraphic(const Platform::ObjectRef& hit);

    std::shared_ptr<ImageDocument> m_document;
    CanvasViewProtocol* m_view = nullptr;
    std::shared_ptr<EffectsControllerProtocol> m_effects;
    std::shared_ptr<ToolControllerProtocol> m_toolController;
    std::shared_ptr<OCRCommandsProtocol> m_ocrCommands;
    std::shared_ptr<KRVVision> m_visorix;
    std::shared_ptr<Platform::DispatchQueue> m_visionQueue;
    // The last flat picture and the document data and revision it was made at.
    mutable std::optional<Platform::Image> m_flatPicture;
    mutable std::weak_ptr<const ImageDocumentData> m_flatPictureData;
    mutable quint64 m_flatPictureRevision = 0;
    std::unique_ptr<SmartMoveManager> m_smartMoveManager;
    std::shared_ptr<SmartMoveCanvas> m_smartMoveCanvas;
    std::shared_ptr<EUIObjectCanvas> m_euiObjectCanvas;
    std::shared_ptr<SelectionNotifyingArrayController> m_graphics;
    std::shared_ptr<Platform::ArrayController> m_flatGraphics;
    QList<Platform::ObjectRef> m_selections;
    Platform::ObjectRef m_hoverObject;
    Platform::ObjectRef m_lastGraphicAdded;
    QRectF m_originalCropRect;
    std::unique_ptr<CropViewController> m_cropViewController;
    QPointer<CanvasMaskView> m_canvasMaskView;
    QPointer<CutoutMaskView> m_cutoutMaskView;
    std::unique_ptr<CutoutMaskView> m_ownedCutoutMaskView;
    std::shared_ptr<CutoutStyle> m_cutoutStyle;
    bool m_isTrackingCutout = false;
    std::unique_ptr<CanvasMaskView> m_ownedCanvasMaskView;
    Platform::ObserverToken m_toolChangeObservation;
    bool m_ignoreToolChanges = false;
    void addToolChangedObserver();
    void removeToolChangedObserver();
    void toolTypeChanged(qint64 newType);
    Platform::Clock* m_clock = nullptr;
    Platform::Timer m_liveZoomTimer;
    int m_thumbnailDirtyCount = 0;
    bool m_selectionModified = false;
    // Held weakly, so that a removed blur goes at once.
    QList<std::weak_ptr<FilterGraphic>> m_documentFilters;
    std::optional<quint64> m_documentFiltersRevision;
    bool m_ignoreAutoExpandCanvas = false;
    bool m_isCropping = false;
    // Mouse and keys.
    bool m_thisIsAMouseClick = false;
    Platform::Timer m_isThisJustAMouseClickTimer;
    bool m_shouldDrawWhileDragging = false;
    bool m_isSpaceBarDown = false;
    bool m_isPanning = false;
    Platform::ObjectRef m_lastGraphicHit;
    Platform::ObjectRef m_hitObject;
    std::function<void(const CanvasInputEvent&)> m_nextResponder;
    Platform::ObserverToken m_selectionObservation;
    Platform::ObserverToken m_effectStateObservation;
    // Pastes and drops in the order they came, the first still waiting for its objects.
    QList<std::shared_ptr<PendingInsert>> m_pendingInserts;
};
