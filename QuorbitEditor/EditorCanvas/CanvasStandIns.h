#pragma once

#include "Platform/Core/Object.h"

#include <QList>
#include <QString>

// Stand-ins for the tool controller and the effects panel until those subsystems exist: the
// operations the canvas controller calls, with what it relies on, and nothing else.

// Stand-in of the tool controller.
class ToolControllerStandIn {
public:
    virtual ~ToolControllerStandIn() = default;
    // While set, selection notifications do not copy the selected object's style into its tool.
    virtual void setModifyingArrayButNotSelection(bool on) { m_modifyingArray = on; }
    bool modifyingArrayButNotSelection() const { return m_modifyingArray; }
    // The object's tool ends in-place editing of it.
    virtual void endEditingGraphic(const Platform::ObjectRef& object) { m_endedEditing.append(object); }
    virtual void keypathChanged(const QString& keyPath, const Platform::ObjectRef& object) {
        (void)keyPath;
        (void)object;
    }
    // The active tool type; 2 (Arrow) unless told otherwise.
    virtual int toolType() const { return m_toolType; }
    void setToolType(int type) { m_toolType = type; }
    const QList<Platform::ObjectRef>& endedEditing() const { return m_endedEditing; }

private:
    bool m_modifyingArray = false;
    int m_toolType = 2;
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
