#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class BaseTool;
class CanvasMaskView;
class PixelInfoController;
class SelectionGraphic;
class ShapeGraphic;
class ToolController;

// One gesture from press to release, fed the canvas's drag, release and key events one at a
// time. Undo registration is off from the start to the end of a gesture; a gesture that
// changed objects already in the document registers their old knobs as one undo step at its
// end. The release's own position is applied like a drag.
class ToolGesture {
public:
    explicit ToolGesture(ToolController& controller) : m_controller(controller) {}
    virtual ~ToolGesture() = default;
    ToolGesture(const ToolGesture&) = delete;
    ToolGesture& operator=(const ToolGesture&) = delete;

    void drag(const CanvasInputEvent& event);
    void up(const CanvasInputEvent& event);
    virtual void key(const CanvasInputEvent& event) { (void)event; }
    bool isFinished() const { return m_finished; }

protected:
    virtual void apply(const CanvasInputEvent& event, const QPointF& location) = 0;
    virtual void finish(const CanvasInputEvent* lastEvent) = 0;
    // Holds undo registration off until the gesture ends.
    void suspendUndo();
    void resumeUndo();
    // One undo step that puts back the knobs recorded for each object.
    void
    registerKnobsStep(const QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>>& knobs);

    ToolController& m_controller;

private:
    bool m_finished = false;
    bool m_undoSuspended = false;
};

// Drags one knob of an object (also the far corner of an object being created).
class ModifyGesture : public ToolGesture {
public:
    // Answers none when no knob lies under the point.
    static std::unique_ptr<ModifyGesture> start(ToolController& controller, const QPointF& point,
                                                const std::shared_ptr<ShapeGraphic>& object,
                                                bool needsDrawer, bool registersUndo,
                                                std::function<void(bool changed)> done);

    ModifyGesture(ToolController& controller, const QPointF& point,
                  std::shared_ptr<ShapeGraphic> object, ResizableKnobControl::KnobMover knob,
                  bool needsDrawer, bool registersUndo, std::function<void(bool)> done);
    ~ModifyGesture() override;

protected:
    void apply(const CanvasInputEvent& event, const QPointF& location) override;
    void finish(const CanvasInputEvent* lastEvent) override;

private:
    void showReadout();

    QPointF m_start;
    QPointF m_last;
    std::shared_ptr<ShapeGraphic> m_object;
    ResizableKnobControl::KnobMover m_knob;
    BaseTool* m_drawTool;
    BaseTool* m_objectTool;
    bool m_needsDrawer;
    bool m_snapKnob = false;
    bool m_registersUndo;
    bool m_changed = false;
    QVariantMap m_knobsBefore;
    std::function<void(bool)> m_done;
    // The object's size beside the pointer while a knob is dragged.
    std::unique_ptr<PixelInfoController> m_readout;
};

// Moves whole objects (also a new object placed by dragging).
class MoveGesture : public ToolGesture {
public:
    MoveGesture(ToolController& controller, const QPointF& point,
                QList<Platform::ObjectRef> objects, bool needsDrawer, bool mustDrag,
                bool registersUndo, std::function<void(bool)> done);

    ~MoveGesture() override;
    QPointF totalTranslation() const { return m_total; }

protected:
    void apply(const CanvasInputEvent& event, const QPointF& location) override;
    void finish(const CanvasInputEvent* lastEvent) override;

private:
    // Pixel selections among the objects are lifted into image objects at the first real
    // step; the lift and the move that follows are one undo step.
    void liftSelections();
    void closeLiftGroup();

    QPointF m_start;
    QPointF m_last;
    QPointF m_total;
    QList<Platform::ObjectRef> m_objects;
    BaseTool* m_drawTool;
    bool m_needsDrawer;
    bool m_first = true;
    bool m_moved = false;
    bool m_registersUndo;
    QList<std::pair<std::shared_ptr<ShapeGraphic>, QVariantMap>> m_knobsBefore;
    std::function<void(bool)> m_done;
    bool m_liftGroupOpen = false;
    bool m_restoreGroupsByEvent = true;
};

// Draws a freehand selection along the pointer: the outline follows every whole-unit step,
// each point kept on the canvas; the release closes it (even-odd) and makes its two points the
// corners of its bounds.
class LassoGesture : public ToolGesture {
public:
    LassoGesture(ToolController& controller, std::shared_ptr<SelectionGraphic> selection,
                 const QPointF& point, std::function<void(bool)> done);

protected:
    void apply(const CanvasInputEvent& event, const QPointF& location) override;
    void finish(const CanvasInputEvent* lastEvent) override;

private:
    std::shared_ptr<SelectionGraphic> m_selection;
    QPainterPath m_path;
    QPointF m_last;
    std::function<void(bool)> m_done;
};

// Resizes the canvas by one knob or edge of its overlay: the overlay shows the new rectangle
// and its size while the drag runs, in whole points; the release sets it as one step.
class CanvasResizeGesture : public ToolGesture {
public:
    CanvasResizeGesture(ToolController& controller, CanvasMaskView& mask, int knob,
                        const QPointF& point, std::function<void(bool changed)> done);

protected:
    void apply(const CanvasInputEvent& event, const QPointF& location) override;
    void finish(const CanvasInputEvent* lastEvent) override;

private:
    CanvasMaskView& m_mask;
    int m_knob;
    QRectF m_startRect;
    QPointF m_start;
    QPointF m_last;
    std::optional<QRectF> m_rect;
    std::function<void(bool)> m_done;
};
