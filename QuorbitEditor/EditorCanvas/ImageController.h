#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Object.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Document/DocumentCanvasListener.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>

class CanvasViewProtocol;
class EffectsControllerStandIn;
class ImageDocument;
class SelectionNotifyingArrayController;
class ShapeGraphic;
class ToolControllerProtocol;
namespace Platform {
class ArrayController;
class UndoManager;
} // namespace Platform

// The controller of one image document's canvas: every object enters and leaves the
// document's lists here, each change registering its inverse with the document's undo
// manager, and every observed change of an object is turned into redrawing here. Main
// thread only. Made with create() (the document holds it weakly).
class ImageController : public Platform::Object, public DocumentCanvasListener {
public:
    static std::shared_ptr<ImageController>
    create(CanvasViewProtocol* view, std::shared_ptr<EffectsControllerStandIn> effects,
           std::shared_ptr<ImageDocument> document);
    ~ImageController() override;

    QString className() const override { return QStringLiteral("ImageController"); }

    // Binding.
    const std::shared_ptr<ImageDocument>& document() const { return m_document; }
    void setDocument(const std::shared_ptr<ImageDocument>& document);
    CanvasViewProtocol* editorImageView() const { return m_view; }
    void setEditorImageView(CanvasViewProtocol* view) { m_view = view; }
    ToolControllerProtocol& toolController() { return *m_toolController; }
    // What makes each new controller's tool controller: the program installs the real one;
    // without one the controller gets the stand-in. Returns the maker it replaced.
    using ToolControllerMaker =
        std::function<std::shared_ptr<ToolControllerProtocol>(ImageController&)>;
    static ToolControllerMaker setToolControllerMaker(ToolControllerMaker maker);
    EffectsControllerStandIn* effectsController() const { return m_effects.get(); }
    SelectionNotifyingArrayController& graphicsArrayController() { return *m_graphics; }
    Platform::ArrayController& flatGraphicsArrayController() { return *m_flatGraphics; }
    const QList<Platform::ObjectRef>& selectionsArray() const { return m_selections; }
    Platform::UndoManager* undoManager() const;

    // Queries.
    QRectF canvasRect() const;
    QSizeF canvasSize() const;
    Platform::Color backgroundColor() const;
    bool textModificationsAllowed() const;
    bool shapeGraphicIsBelowGraphic(const Platform::ObjectRef& a, const Platform::ObjectRef& b) const;
    const Platform::ObjectRef& hoverObject() const { return m_hoverObject; }
    void setHoverObject(const Platform::ObjectRef& object);
    void clearHoverObject();
    const Platform::ObjectRef& lastGraphicAdded() const { return m_lastGraphicAdded; }
    bool ignoreAutoExpandCanvas() const { return m_ignoreAutoExpandCanvas; }
    void setIgnoreAutoExpandCanvas(bool on) { m_ignoreAutoExpandCanvas = on; }
    int thumbnailDirtyCount() const { return m_thumbnailDirtyCount; }

    // DocumentCanvasListener.
    void objectChanged(const Platform::ObjectRef& object) override;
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
    // Whether the command named by its action ("delete:", "moveGraphicUp:", …) is enabled.
    // Commands of parts of the canvas not built yet (flatten, paste, undo all) are disabled.
    bool validateUserInterfaceItem(const QString& action) const;

    // Selection.
    void clearSelection();
    void addGraphicToSelection(const Platform::ObjectRef& object);
    QList<Platform::ObjectRef> selectedObjects() const;
    // Selects the objects whose box meets the rectangle, replacing the selection unless
    // `addToCurrentSelection`, and redraws their knobs.
    void selectGraphicsInRect(const QRectF& rect, bool addToCurrentSelection);
    // What a drag snaps to: every object and pixel selection of the canvas and a control
    // spanning the canvas, less the given objects.
    QList<Platform::ObjectRef> snappableObjectsMinus(const QList<Platform::ObjectRef>& objects) const;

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

private:
    ImageController() = default;
    std::shared_ptr<ImageController> self();
    std::weak_ptr<ImageController> weakSelf();
    void syncGraphicsContent();
    void registerUndo(std::function<void(ImageController&)> action);
    void redraw(const QList<QRectF>& rects);

    std::shared_ptr<ImageDocument> m_document;
    CanvasViewProtocol* m_view = nullptr;
    std::shared_ptr<EffectsControllerStandIn> m_effects;
    std::shared_ptr<ToolControllerProtocol> m_toolController;
    std::shared_ptr<SelectionNotifyingArrayController> m_graphics;
    std::shared_ptr<Platform::ArrayController> m_flatGraphics;
    QList<Platform::ObjectRef> m_selections;
    Platform::ObjectRef m_hoverObject;
    Platform::ObjectRef m_lastGraphicAdded;
    QRectF m_originalCropRect;
    Platform::Clock* m_clock = nullptr;
    Platform::Timer m_liveZoomTimer;
    int m_thumbnailDirtyCount = 0;
    bool m_selectionModified = false;
    bool m_ignoreAutoExpandCanvas = false;
    bool m_isCropping = false;
};
