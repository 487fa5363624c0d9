#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Graphics/Shadow.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace Platform {
class UndoManager;
}

// What an effect is applied to: the editor's canvas controller (or a preview canvas). The
// canvas rectangle is in canvas points; adjustCanvasRect takes a rectangle in the current
// canvas coordinates and leaves the origin at (0, 0) again afterwards.
class EffectTargetProtocol {
public:
    virtual ~EffectTargetProtocol() = default;

    virtual void addEffect(const Platform::ObjectRef& effect) = 0;
    virtual void removeEffect(const Platform::ObjectRef& effect) = 0;
    virtual void adjustCanvasRect(const QRectF& rect) = 0;
    // The applied effect of the same kind, none when there is none.
    virtual Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& effect) const = 0;
    // None on a preview canvas: every undo registration is then skipped.
    virtual Platform::UndoManager* undoManager() const = 0;
    virtual QList<Platform::ObjectRef> appliedEffects() const = 0;
    virtual QRectF currentTargetRect() const = 0;
    // The shadow the document casts from its flattened picture; none takes it off.
    virtual void setShadow(const std::optional<Platform::Shadow>& shadow) = 0;
    // Merges every annotation object into the image.
    virtual void flattenAll() = 0;
    // The proxy an effect draws through at its own place among the flattened objects (the
    // reflection's): one of each class, counted by the effects that use it.
    virtual void addProxy(const Platform::ObjectRef& proxy) { (void)proxy; }
    virtual void removeProxy(const Platform::ObjectRef& proxy) { (void)proxy; }
    // How many annotation objects flattening would merge (what the flatten question counts).
    virtual qint64 annotationObjectCount() const { return 0; }
    // A document's canvas, not a preview.
    virtual bool isReal() const = 0;
    virtual QString fileURL() const { return {}; }
};
