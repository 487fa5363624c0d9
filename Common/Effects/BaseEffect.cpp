/*
 * Holds what effects have in common: a rectangle on a target, comparison by settings, and access
 * to the target's undo manager. Applying an effect stores its target, and later calls for dirty
 * areas or undo go through that target, with a fallback for when there is none. Changes to the
 * rectangle made by moving and scaling pass through setTargetRect(), which enforces the limits on
 * position and size.
 */
#include "Common/Effects/BaseEffect.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/UndoManager.h"

#include <cmath>
#include <typeinfo>

const Platform::PropertyTable& BaseEffect::propertyTable() const {
    // Built once, on the first call, from the table of Object plus the entries below.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(Object::propertyTable())
            .add(QStringLiteral("targetRect"), &BaseEffect::targetRect, &BaseEffect::setTargetRect)
            // What a capture preset's effect task shows as its title.
            .addReadOnly(QStringLiteral("humanReadableName"), &BaseEffect::humanReadableName);
    return table;
}

void BaseEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    // The target is set before the effect is added, so the effect can already reach it while
    // addEffect() runs. A null target is stored too, but nothing is added.
    setTarget(target);
    if (target)
        target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
}

void BaseEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (target)
        target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
}

bool BaseEffect::isEqualTo(const BaseEffect& other) const {
    if (effectType() != other.effectType())
        return false;
    // Effects of the same class are compared by hasEqualSettings(). If only the effect type
    // agrees, the values under the modifiable keys decide.
    return typeid(*this) == typeid(other) ? hasEqualSettings(other)
                                          : hasEqualModifiableKeyValues(other);
}

bool BaseEffect::hasEqualSettings(const BaseEffect& other) const {
    return hasEqualModifiableKeyValues(other);
}

bool BaseEffect::hasEqualModifiableKeyValues(const BaseEffect& other) const {
    if (effectType() != other.effectType())
        return false;
    // The keys come from this effect alone. A value missing on both sides counts as equal, one
    // missing on a single side as different.
    for (const QString& key : effectModifiableKeys()) {
        const QVariant mine = valueForKey(key);
        const QVariant theirs = other.valueForKey(key);
        if (!mine.isValid() && !theirs.isValid())
            continue;
        if (!mine.isValid() || mine != theirs)
            return false;
    }
    return true;
}

void BaseEffect::moveBy(const QPointF& delta) {
    // A move that would leave the accepted range is dropped as a whole, and the rectangle stays
    // where it was.
    setTargetRect(m_targetRect.translated(delta));
}

void BaseEffect::scaleByXbyY(float x, float y) {
    setTargetRect(VistrelHelpers::scaleRect(m_targetRect, x, y));
}

QList<QRectF> BaseEffect::dirtyRects() const {
    const auto owner = target();
    // Without a target this is a list with one empty rectangle, not an empty list.
    return {owner ? owner->currentTargetRect() : QRectF()};
}

void BaseEffect::setTargetRect(const QRectF& rect) {
    // An unacceptable rectangle is ignored without notice and the previous one stays, so callers
    // cannot assume that their value was taken.
    if (!isAcceptableRect(rect))
        return;
    m_targetRect = rect;
}

Platform::UndoManager* BaseEffect::undoManager() const {
    const auto owner = target();
    return owner ? owner->undoManager() : nullptr;
}

bool BaseEffect::isAcceptableLength(double length) {
    // Zero is allowed; NaN, infinity and negative lengths are not.
    return std::isfinite(length) && length >= 0 && length <= Platform::Limits::kMaxImageSide;
}

bool BaseEffect::isAcceptableRect(const QRectF& rect) {
    const double side = Platform::Limits::kMaxImageSide;
    // The position may be negative, down to minus the largest side, but width and height may not.
    // Each value is checked on its own, so the far edge can lie up to twice the largest side from
    // the origin.
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::abs(rect.x()) <= side &&
           std::abs(rect.y()) <= side && isAcceptableLength(rect.width()) &&
           isAcceptableLength(rect.height());
}

void BaseEffect::withoutUndo(const std::shared_ptr<EffectTargetProtocol>& target,
                             const std::function<void()>& change) {
    // The manager is fetched once, so the one switched off is the one switched on again, whatever
    // the change does to the target. Without a manager the change simply runs.
    Platform::UndoManager* undo = target ? target->undoManager() : nullptr;
    if (undo)
        undo->disableUndoRegistration();
    change();
    if (undo)
        undo->enableUndoRegistration();
}
