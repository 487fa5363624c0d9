#pragma once

#include "Platform/Core/KeyValueChange.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVariantMap>

// What every entry of a document's object lists answers: annotation objects, effects, the
// effect renderer and the reflection proxy. Drawing goes into the current DrawingContext
// with the context-info dictionary (Constants::kContextInfo… keys).
class DocumentObjectProtocol {
public:
    virtual ~DocumentObjectProtocol() = default;

    virtual void moveBy(const QPointF& delta) = 0;
    // The canvas origin moved (a new canvas size, a destructive crop); the object follows.
    virtual void canvasShiftedBy(const QPointF& delta) = 0;
    virtual void drawWithContextInfo(const QVariantMap& contextInfo) = 0;
    virtual QList<QRectF> dirtyRects() const = 0;
    virtual QList<QRectF> dirtyKnobRectsWithTolerance(float tolerance) const = 0;
    // Registrations under the observer's identity, each reporting the old value and a prior
    // notification to `handler`.
    virtual void startObservingWithObserver(const void* observer,
                                            const Platform::KeyValueObserver& handler) = 0;
    virtual void stopObservingWithObserver(const void* observer) = 0;
    // The whole image is resized by these factors; the object scales with it.
    virtual void scaleByXbyY(float x, float y) = 0;
    // Empty objects answer false and are dropped.
    virtual bool isValid() const = 0;
    // Drawn as vectors: the canvas scales the context to the backing scale first.
    virtual bool isVector() const = 0;
};
