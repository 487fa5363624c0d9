#pragma once

#include "Platform/Core/Object.h"
#include "QuorbitEditor/Annotations/DocumentObjectProtocol.h"

#include <QList>
#include <QRectF>

#include <memory>

// What the document needs of the holder of its applied effects. The holder lives among the
// document's flattened objects under the archived class name "EffectRenderer", is drawn in
// the flat pass like any other entry (at output resolution: isVector answers false) and
// reports every change of its effects under the key "somethingChanged".
class EffectRendererProtocol : public DocumentObjectProtocol {
public:
    static constexpr const char* kArchivedClassName = "EffectRenderer";
    static constexpr const char* kSomethingChangedKey = "somethingChanged";

    virtual void addEffect(const Platform::ObjectRef& effect) = 0;
    virtual void removeEffect(const Platform::ObjectRef& effect) = 0;
    virtual QList<Platform::ObjectRef> appliedEffects() const = 0;
    // The area the perspective and reflection effects draw into, padding included, in
    // canvas points; the zero rectangle without those effects.
    virtual QRectF perspectiveEffectedRect() const = 0;
    // What the proxy at the end of the flattened objects asks drawn at its place: the
    // reflection and the perspective.
    virtual void drawReflectionPerspectiveWithContextInfo(const QVariantMap& contextInfo) {
        (void)contextInfo;
    }
    // An independent holder with the same effects, for a snapshot that a background writer
    // archives while the editor goes on changing the original.
    virtual Platform::ObjectRef copyRenderer() const = 0;
};
