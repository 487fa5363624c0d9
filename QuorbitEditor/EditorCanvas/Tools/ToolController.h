#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/CanvasGeometry/DragSnapping.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QMap>
#include <QRectF>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class CanvasViewProtocol;
class ImageController;
class WandSelectionTool;
class ShapeGraphic;
class SimplifyGraphic;
class ToolGesture;
class CutoutStyle;
class ImageDocument;
class ImageGraphic;
class SelectionGraphic;

// The owner of the editing tools for one canvas: the shared tool table, the active tool and its
// switch, the gestures that create, reshape and move objects with snapping, cursor choice and
// the tools' context-menu items. Made by the canvas controller and kept for its lifetime; it
// holds the canvas controller and its view weakly. Observers hear of "toolType",
// "currentShapeGraphic", "tempGraphicDrawer", "xSnap" and "ySnap". Main thread only.
class ToolController : public Platform::Object,
                       public ToolControllerProtocol,
                       public GalleryManagerDelegate {
public:
    static constexpr const char* kToolTypeChangedNotification = "toolTypeChangedNotification";
    static constexpr const char* kLastUsedToolKey = "lastUsedTool";
    static constexpr const char* kPreviousUsedToolKey = "previousUsedTool";

    static std::shared_ptr<ToolController> create(ImageController& imageController);
    ~ToolController() override;
    QString className() const override { return QStringLiteral("ToolController"); }

    // The tool table, built on first use and shared by every tool controller of the process.
    static const QMap<qint64, std::shared_ptr<BaseTool>>& listOfTools();
    // "lastUsedTool" 2 and "canvasSnappingEnabled" YES, registered once.
    static void registerDefaults();
    // The start right after crashes uses the Move tool. Whether this is such a start is
    // asked of `CrashRecovery` unless a query is set here (empty: `CrashRecovery` again).
    static void setCrashRecoveryQuery(std::function<bool()> query);
    static std::shared_ptr<ToolController> currentToolController();
    // The menu action that chooses a tool ("setToolTypeWithTaggedSender:<type>").
    static QString toolMenuAction(qint64 type);
    static std::optional<qint64> toolTypeOfMenuAction(const QString& action);

    std::shared_ptr<ImageController> imageController() const { return m_imageController.lock(); }
    CanvasViewProtocol* editorImageView() const override;
    const QSet<QString>& keyPaths() const { return m_keyPaths; }

    // ToolControllerProtocol.
    void setModifyingArrayButNotSelection(bool on) override {
        m_modifyingArrayButNotSelection = on;
    }
    bool modifyingArrayButNotSelection() const { return m_modifyingArrayButNotSelection; }
    void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) override;
    void endEditingGraphic(const Platform::ObjectRef& object) override;
    void beginEditingGraphic(const Platform::ObjectRef& object) override;
    std::shared_ptr<ToolProtocol> currentTool() override;
    int toolType() const override { return int(m_toolType); }
    void setToolType(int type) override;
    void clearSelectionAndSetToolType(int type) override;
    void loadCurrentToolType() override;
    std::shared_ptr<ToolProtocol> toolForCurrentSelection() override;
    std::shared_ptr<ToolProtocol> toolForGraphic(const Platform::ObjectRef& object) override;
    // Fills the hole a moved or deleted selection leaves: transparent or content-aware, by the
    // selection's fill type (the selection tool's setting at this moment while one is active).
    void autoFillTheGraphicForSelection(const Platform::ObjectRef& selection) override;
    bool isOnFavoritesTool() const override;
    void createGraphicForActiveToolAtPoint(const QPointF& point, bool mustDrag,
                                           CreateCompletion done) override;
    void startModifyGraphicLoopAtPoint(const QPointF& point, const Platform::ObjectRef& object,
                                       bool needsDrawer, LoopCompletion done) override;
    void startMoveGraphicLoopAtPoint(const QPointF& point,
                                     const QList<Platform::ObjectRef>& objects, bool needsDrawer,
                                     bool mustDrag, LoopCompletion done) override;
    bool isTrackingGesture() const override { return m_gesture != nullptr; }
    void startCanvasResizeAtPoint(const QPointF& point, CanvasMaskView& mask, int knob,
                                  LoopCompletion done) override;
    // A style chosen in the cut-out gallery: the Cut Out tool keeps it and the cut-out starts
    // again with it.
    void cutoutStyleSelected(const std::shared_ptr<CutoutStyle>& style) override;
    void mouseDragged(const CanvasInputEvent& event) override;
    void mouseUp(const CanvasInputEvent& event) override;
    void keyDown(const CanvasInputEvent& event) override;
    bool shouldSnapObjects() const override;
    QPointF adjustCurrentPointForSnapping(const QPointF& point, const QPointF& lastPoint,
                                          const QList<Platform::ObjectRef>& objects) override;
    void turnOffSnapLines() override;
    Platform::ObjectRef currentShapeGraphic() const override { return m_currentShapeGraphic; }
    void setCurrentShapeGraphic(const Platform::ObjectRef& object) override;
    Platform::ObjectRef tempGraphicDrawer() const override { return m_tempGraphicDrawer; }
    CanvasCursor cursorForGraphic(const Platform::ObjectRef& object) override;
    QList<QAction*> contextMenuItemsForGraphic(const Platform::ObjectRef& object,
                                               const QPointF& point, float tolerance,
                                               QObject* parent) override;

    // A detected object holding text replaced by a text object with its text, through the
    // canvas's recognition commands; none when no text object can be made (nothing changes).
    Platform::ObjectRef convertToTextFrom(const Platform::ObjectRef& object,
                                          bool shouldUndo) override;
    // Opens the edit on a text object and selects all of its text.
    void beginEditingTextGraphic(const Platform::ObjectRef& text) override;
    // The canvas's pixel selections joined into the first one, which then outlines everything
    // outside them; the others are removed. Nothing without a selection.
    void invertSelectionPressed() override;
    void finishPendingSelections() override;
    void dropPendingSelections() override;
    // Wand clicks whose region the canvas's vision queue still computes.
    int pendingSelectionCount() const { return int(m_wandRuns.size()); }
    bool hasPendingSelections() const override { return !m_wandRuns.isEmpty(); }
    // Starts drawing a freehand selection from the point (kept on the canvas); the release
    // closes it.
    void createFreeHandSelectionGraphic(const Platform::ObjectRef& selection,
                                        const QPointF& point) override;

    // The active tool and the selection's tools, as the tools themselves.
    BaseTool* currentBaseTool();
    BaseTool* baseToolForCurrentSelection();
    BaseTool* baseToolForGraphic(const Platform::ObjectRef& object);
    BaseTool* toolForGraphicWithPotentialChildren(const Platform::ObjectRef& object);
    BaseTool* trueToolForCurrentSelection();
    QSet<BaseTool*> toolSetForSelection();
    int currentToolTypeIncludingSelection();
    // The switch without telling observers of "toolType".
    void setToolTypeCircumventKVO(qint64 type);

    // Snapping and the gestures' helpers.
    QPointF adjustCurrentDeltaForSnapping(const QPointF& step, const CanvasInputEvent& event,
                                          const QList<Platform::ObjectRef>& objects) override;
    static QRectF unionOfGraphicsBounds(const QList<Platform::ObjectRef>& objects);
    void setupTempDrawerForGraphic(const Platform::ObjectRef& object);
    void clearTempDrawer();
    // The event's location made whole (halves away from zero).
    static QPointF getConvertedEventLocation(const QPointF& location);
    const QList<Platform::ObjectRef>& graphicsToSnapTo() const { return m_graphicsToSnapTo; }
    void setGraphicsToSnapTo(QList<Platform::ObjectRef> objects);
    const std::optional<ObjectSnap>& xSnap() const { return m_xSnap; }
    const std::optional<ObjectSnap>& ySnap() const { return m_ySnap; }
    void setXSnap(std::optional<ObjectSnap> snap);
    void setYSnap(std::optional<ObjectSnap> snap);
    // Whether the gesture's event holds the key that inverts snapping.
    void setCurrentModifierFlags(quint32 flags) { m_currentModifierFlags = flags; }
    // Pixel selections among moving objects become image objects holding their pixels, their
    // holes filled, the selections removed; registered with undo even inside a gesture. The
    // answer is the list with each selection replaced by its image object, now selected.
    QList<Platform::ObjectRef> addAndReturnImageGraphicsCreatedFromMovingSelections(
        const QList<Platform::ObjectRef>& objects) override;
    // A new image object with the flattened pixels under the selection.
    std::shared_ptr<ImageGraphic>
    movableImageGraphicFromSelectionGraphic(SelectionGraphic& selection);
    // On top with most tools; at its stacking place by size with the Move tool.
    void addConvertedImageGraphicToDocument(const std::shared_ptr<ImageGraphic>& image);
    // The object that fills the selection's hole, or none for an unknown fill type.
    std::shared_ptr<ImageGraphic>
    fillImageGraphicForSelection(const std::shared_ptr<SelectionGraphic>& selection);
    std::shared_ptr<ImageGraphic>
    transparentFillImageGraphicFromSelectionGraphic(const SelectionGraphic& selection);
    std::shared_ptr<ImageGraphic>
    autoFillImageGraphicFromSelectionGraphic(SelectionGraphic& selection);

    // Runs a context-menu entry on its tool.
    void toolContextMenuItemSelected(BaseTool& tool, const BaseTool::ContextMenuEntry& entry,
                                     const Platform::ObjectRef& object);
    // Where the floating properties panel places itself beside the selection.
    QRectF selectionRect();

    // The gesture layer's end of a gesture.
    void gestureEnded(ToolGesture* gesture);

    // Text editing: style values the text view reports are stored without being applied to
    // the text again while this is set.
    void setDoNotApplyPropertiesOntoGraphics(bool on) { m_doNotApplyPropertiesOntoGraphics = on; }
    // The image document's flag that a text object is being edited.
    void notifyImageDocumentThatTextIsBeingEdited(bool editing);

    // The text commands of the Format menu, Show Fonts, the font panel's changes and the step
    // reset (ToolControllerTextCommands.cpp).
    static bool isTextCommand(const QString& action);
    void performTextCommand(const QString& action, bool senderChecked = false);
    struct ItemState {
        bool enabled = true;
        bool checked = false;
    };
    ItemState validateUserInterfaceItem(const QString& action);
    void resetStepSequence();
    void orderFrontFontPanel();
    // The font panel chose a font (its family and typeface at its size).
    void changeFont(const QString& fontName, double pointSize);
    // The font panel changed other text attributes: the attributes at the start of the
    // selected text, as `convertAttributes` changes them, are given to the whole text, as one
    // undo step. Nothing happens unless exactly one text-bearing object with text is selected.
    void changeAttributes(const std::function<QVariantMap(const QVariantMap&)>& convertAttributes);
    // The horizontal (0 left, 1 right, 2 centre, 3 justified) and vertical (0 middle, 1 top,
    // 2 bottom) alignment written as a style value.
    void setHorizontalAlignment(quint64 alignment);
    void alignTextWithVerticalAlignment(quint64 alignment);
    // The bold and italic marks of the font menu for a selection: each is set when every text
    // object's font has the trait, and neither when no text object is among the objects.
    struct FontTraits {
        bool bold = false;
        bool italic = false;
    };
    static FontTraits fontTraitsForObjects(const QList<Platform::ObjectRef>& objects);
    // Font-properties delegate: the font size is 14 for mixed sizes.
    QString getFontName();
    double getFontSize();
    void setFontName(const QString& name);

    // Style values by key (ToolControllerProperties.cpp). The panels read and write the style
    // keys here; the answer comes from the selection, the selection's tools or the active
    // tool, and a write reaches all of them. Capability keys are answered by tools only.
    bool isStyleKey(const QString& key) const { return m_keyPaths.contains(key); }
    // The token a panel passes with a control's change, per style key, and back.
    static const QMap<int, QString>& keyPathFromContextDictionary();
    static int contextForKey(const QString& key);
    // A control reported a change under `context`: applied unless it repeats the old value or
    // the controller is refreshing itself from a new selection.
    void controlValueChanged(int context, const QVariant& oldValue, const QVariant& newValue);
    // The canvas object list's selection changed.
    void selectionDidChange() override;
    void syncToolsToObjects(const QList<Platform::ObjectRef>& objects);
    // The font menu's bold and italic marks for `objects` go to the font manager.
    static void updateFontManagerWithFontTraitsByEnumeratingOverSelectedObjects(
        const QList<Platform::ObjectRef>& objects);
    const QList<BaseTool*>& selectedObjectsTools() const { return m_selectedObjectsTools; }
    bool doNotApplyPropertiesOntoGraphics() const { return m_doNotApplyPropertiesOntoGraphics; }
    // A transparent outline colour takes the width to 0, an opaque one back from 0 to 4.
    void updateStrokeWidthKey(const QString& widthKey, const QVariant& color);
    void willChangeValueForKeys(const QSet<QString>& keys);
    void didChangeValueForKeys(const QSet<QString>& keys);
    // Bound controls read the active tool's keys again.
    void refreshProperties();
    // The style theme changed: the tools take their default styles from it again.
    void refreshToolDefaults();
    // One undo step for a colour picker's whole session.
    void colorWellWillChangeColor();
    void colorWellDidClose();
    // Whether the selection or the active tool holds a value of its own for a style key; a
    // colour key without one reads as black.
    bool hasStyleValueForKey(const QString& key);
    bool colorWellHasChanged() const { return m_colorWellHasChanged; }
    // Whether the editor window shows the effects panel (its colour changes are undoable
    // without a selection); the editor installs the question.
    static void setEffectsViewVisibleQuery(std::function<bool()> query);
    // How the editor window shows its properties view instead of the effects panel; the
    // editor installs it.
    static void setShowPropertiesViewHandler(std::function<void()> handler);
    // After the current event: when the effects panel shows, the properties view takes its
    // place, so a chosen tool shows its settings.
    static void updateEffectsPropertiesViewState();
    // Told after every style change and some selections (the quick-style gallery).
    void setGalleryPropertyChangedHandler(std::function<void()> handler) {
        m_galleryPropertyChanged = std::move(handler);
    }
    // A transparent colour, as the colour wells offer it.
    static bool isTransparentColor(const QVariant& color);

    // The quick-style gallery's data source (ToolControllerGallery.cpp).
    static constexpr const char* kToolStyleChangedNotification = "toolStyleChangedNotification";
    static constexpr const char* kGalleryItemVersionKey = "galleryItemVersionKey";
    void setGalleryManager(GalleryManager* manager) override;
    GalleryManager* galleryManager() const { return m_galleryManager; }
    // The current theme's quick styles (none while the Stamp tool is in use).
    QList<GalleryItemRef> loadGallery() override;
    void saveGallery(const QList<GalleryItemRef>& items) override;
    std::shared_ptr<ShapeGraphic> newItemForGallery() override;
    std::shared_ptr<ShapeGraphic> currentObject() override;
    // A clicked quick style: the selected objects of its class and the active tool take it.
    void syncPropertiesToObject(const std::shared_ptr<ShapeGraphic>& style) override;
    // A stamp chosen in the stamp gallery: the selected stamps and the Stamp tool take its image.
    // A Simplify gallery pick goes to the selected placeholders and the Simplify tool.
    void syncStampPropertiesToGraphic(const std::shared_ptr<ShapeGraphic>& stamp) override;
    std::shared_ptr<ShapeGraphic> objectForMatchingToolWithObject(const ShapeGraphic& object);
    // The gallery's filter: "TRUEPREDICATE" under Favorites, else one tool's styles.
    QString predicate() override;
    static QSet<QString> keysForGalleryToObserve() { return {QStringLiteral("toolType")}; }
    Platform::ObserverToken observeGalleryKeys(std::function<void()> changed) override;
    std::optional<bool> determineIfDocumentIsCurrentlyUndoing() override;
    bool allowsQuickStyleReset() const override;
    bool currentToolCanBeFavorited() const override;
    QString toolNameForObject(const ShapeGraphic& object) override;
    void restoreDefaultGallery() override;
    void clearCanvasSelection() override;

protected:
    QVariant valueForUndefinedKey(const QString& key, Platform::Error* error) const override;
    bool setValueForUndefinedKey(const QVariant& value, const QString& key,
                                 Platform::Error* error) override;

private:
    void syncSimplifyPropertiesToGraphic(const std::shared_ptr<SimplifyGraphic>& picked);
    ToolController() = default;
    void notifyKeyChange(const char* key, const std::function<void()>& change);
    std::shared_ptr<ToolProtocol> sharedTool(const BaseTool* tool) const;
    void applySnapOutcome(const DragSnapping::Outcome& outcome);
    // A wand click on a large canvas: the selection is made now, its region on the canvas's
    // vision queue, and it reaches the canvas (through `done`) when the region is applied.
    struct WandRun;
    void createWandSelectionOffMainThread(WandSelectionTool& wand, const QPointF& point,
                                          CreateCompletion done);
    void applyWandRun(const std::shared_ptr<WandRun>& run);
    QList<std::shared_ptr<WandRun>> m_wandRuns;
    // A content-aware fill on a large canvas: made on the canvas's vision queue and given to
    // the fill object, which shows the hole meanwhile, on the main thread.
    void fillOffMainThread(const std::shared_ptr<ImageGraphic>& fill,
                           BaseSelectionTool::FillRequest request);

    std::weak_ptr<ImageController> m_imageController;
    QMap<qint64, std::shared_ptr<BaseTool>> m_tools;
    qint64 m_toolType = ShapeGraphic_ToolArrow;
    QSet<QString> m_keyPaths;
    QList<BaseTool*> m_selectedObjectsTools;
    Platform::ObjectRef m_currentShapeGraphic;
    Platform::ObjectRef m_tempGraphicDrawer;
    QList<Platform::ObjectRef> m_graphicsToSnapTo;
    // The same as controls, cast once per gesture rather than on every drag event.
    QList<std::shared_ptr<ResizableKnobControl>> m_snapControls;
    // The same, indexed for the steps of a move.
    SnapTargets m_snapTargets;
    std::optional<ObjectSnap> m_xSnap;
    std::optional<ObjectSnap> m_ySnap;
    quint32 m_currentModifierFlags = 0;
    bool m_modifyingArrayButNotSelection = false;
    bool m_doNotApplyPropertiesOntoGraphics = false;
    std::unique_ptr<ToolGesture> m_gesture;
    std::unique_ptr<ToolGesture> m_endedGesture;
    // Style routing.
    QVariant styleValueForKey(const QString& key);
    // The value before a colour key without one becomes black.
    QVariant storedStyleValueForKey(const QString& key);
    void setStyleValue(const QVariant& value, const QString& key);
    bool m_colorWellHasChanged = false;
    bool m_hadSelectedItemsDuringColorChange = false;
    std::weak_ptr<ImageDocument> m_colorChangeDocument;
    bool m_colorChangeGroupedByEvent = true;
    std::function<void()> m_galleryPropertyChanged;
    GalleryManager* m_galleryManager = nullptr;

    static constexpr qint64 ShapeGraphic_ToolArrow = 2;
};
