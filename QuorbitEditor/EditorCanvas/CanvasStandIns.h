#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QList>
#include <QString>

// Stand-ins for the tool controller and the effects panel until those subsystems exist: the
// operations the canvas controller calls, with what it relies on, and nothing else.

// Stand-in of the tool controller: no tools, no gestures; the canvas tests use it.
class ToolControllerStandIn : public ToolControllerProtocol {
public:
    void setModifyingArrayButNotSelection(bool on) override { m_modifyingArray = on; }
    bool modifyingArrayButNotSelection() const { return m_modifyingArray; }
    void endEditingGraphic(const Platform::ObjectRef& object) override {
        m_endedEditing.append(object);
    }
    void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) override {
        (void)keyPath;
        (void)object;
    }
    BaseTool* currentTool() override { return nullptr; }
    // The active tool type; 2 (Arrow) unless told otherwise.
    int toolType() const override { return m_toolType; }
    void setToolType(int type) override { m_toolType = type; }
    void clearSelectionAndSetToolType(int type) override { m_toolType = type; }
    void loadCurrentToolType() override {}
    BaseTool* toolForCurrentSelection() override { return nullptr; }
    BaseTool* toolForGraphic(const Platform::ObjectRef&) override { return nullptr; }
    void createGraphicForActiveToolAtPoint(const QPointF&, bool, CreateCompletion done) override {
        if (done)
            done(nullptr);
    }
    void startModifyGraphicLoopAtPoint(const QPointF&, const Platform::ObjectRef&, bool,
                                       LoopCompletion done) override {
        if (done)
            done(false);
    }
    void startMoveGraphicLoopAtPoint(const QPointF&, const QList<Platform::ObjectRef>&, bool,
                                     bool, LoopCompletion done) override {
        if (done)
            done(false);
    }
    bool isTrackingGesture() const override { return false; }
    void mouseDragged(const ToolGestureEvent&) override {}
    void mouseUp(const ToolGestureEvent&) override {}
    void keyDown(const ToolGestureEvent&) override {}
    bool shouldSnapObjects() const override { return false; }
    QPointF adjustCurrentPointForSnapping(const QPointF& point, const QPointF&,
                                          const QList<Platform::ObjectRef>&) override {
        return point;
    }
    void turnOffSnapLines() override {}
    Platform::ObjectRef currentShapeGraphic() const override { return m_current; }
    void setCurrentShapeGraphic(const Platform::ObjectRef& object) override { m_current = object; }
    Platform::ObjectRef tempGraphicDrawer() const override { return nullptr; }
    QCursor cursorForGraphic(const Platform::ObjectRef&) override { return QCursor(); }
    QList<QAction*> contextMenuItemsForGraphic(const Platform::ObjectRef&, const QPointF&, float,
                                               QObject*) override {
        return {};
    }
    const QList<Platform::ObjectRef>& endedEditing() const { return m_endedEditing; }

private:
    bool m_modifyingArray = false;
    int m_toolType = 2;
    Platform::ObjectRef m_current;
    QList<Platform::ObjectRef> m_endedEditing;
};

// Stand-in of the effects panel.
class EffectsControllerStandIn {
public:
    virtual ~EffectsControllerStandIn() = default;
    virtual void setTarget(const void* target, const QList<Platform::ObjectRef>& appliedEffects,
                           const QList<Platform::ObjectRef>& oldAppliedEffects) {
        m_target = target;
        (void)appliedEffects;
        (void)oldAppliedEffects;
    }
    virtual void effectsPropertyChanged() { ++m_propertyChanges; }
    const void* target() const { return m_target; }
    int propertyChanges() const { return m_propertyChanges; }

private:
    const void* m_target = nullptr;
    int m_propertyChanges = 0;
};
