#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class ImageController;
class ShapeGraphic;

// Stand-in for the effects panel: the operations the canvas controller calls, with what it
// relies on, and nothing else; canvas tests drive it by hand. It goes when the effects
// subsystem brings its controller.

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
