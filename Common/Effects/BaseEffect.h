#pragma once

#include "Common/Effects/EffectTargetProtocol.h"

#include "Platform/Core/Object.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What every effect has in common. An effect is a whole-image treatment: at most one of each
// kind is applied to a document, its settings are the keys of effectModifiableKeys on the
// key-value layer (observation, undo of a setting, equality and the panel binding all go
// through them; each kind's equality reads the same settings through its getters), and it
// works on its target rectangle. The pixels of each kind are drawn by the editor's pass for its
// class; this floor holds no drawing.
class BaseEffect : public Platform::Object {
public:
    // The kinds, by their archived numbers.
    enum EffectType : quint32 {
        None = 0,
        Edge = 1,
        Border = 2,
        Reflection = 3,
        Perspective = 4,
        Shadow = 5,
        Filter = 6,
        Fade = 7,
        CaptureInfo = 8,
    };

    const Platform::PropertyTable& propertyTable() const override;

    virtual quint32 effectType() const { return None; }
    virtual QStringList effectModifiableKeys() const { return {}; }
    virtual QString humanReadableName() const { return {}; }
    virtual QString quickStyleTooltip() const { return humanReadableName(); }
    virtual QString descriptionTooltip() const { return {}; }
    virtual QString actionableTooltip() const { return {}; }
    virtual QString pemoTag() const { return {}; }
    // The themed image names of the effect's icon (dark sheets) and of its light-sheet form.
    virtual QString previewIconName() const { return {}; }
    virtual QString lightSheetIconName() const { return {}; }
    virtual bool requiresFlatten() const { return false; }
    virtual bool isVector() const { return false; }

    virtual void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target);
    virtual void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target);

    // Kinds that draw beyond the canvas (reflection, perspective) place their target by the
    // padding the effects applied before them added; none for the others.
    virtual std::optional<QRectF> targetRectAccountingForPadding(const QRectF& padding) const {
        (void)padding;
        return std::nullopt;
    }
    virtual void setInitialAppliedPadding(const QRectF& padding) { (void)padding; }

    // A full copy of the settings and the target rectangle; never the target.
    virtual std::shared_ptr<BaseEffect> copyEffect() const = 0;

    // Same kind, and every modifiable key equal (a value missing on one side only differs).
    bool isEqualTo(const BaseEffect& other) const;
    // The same answer through the key-value layer alone: what each kind's own comparison
    // must agree with.
    bool hasEqualModifiableKeyValues(const BaseEffect& other) const;

    virtual void moveBy(const QPointF& delta);
    void canvasShiftedBy(const QPointF& delta) { moveBy(delta); }
    virtual void scaleByXbyY(float x, float y);
    QList<QRectF> dirtyRects() const;

    std::shared_ptr<EffectTargetProtocol> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<EffectTargetProtocol>& target) { m_target = target; }
    QRectF targetRect() const { return m_targetRect; }
    void setTargetRect(const QRectF& rect);
    Platform::UndoManager* undoManager() const;

    // The largest rectangle an archive or a caller may hand an effect; beyond it (or not
    // finite, or negative in size) it is refused before anything is allocated for it.
    static bool isAcceptableRect(const QRectF& rect);
    static bool isAcceptableLength(double length);

protected:
    // The modifiable settings of `other`, an effect of this very class, compared through their
    // getters with their own equality, as the key-value layer compares them: the styles gallery
    // compares every style after each setting change, and looking up and boxing each key's
    // value was most of that. The base compares the keys.
    virtual bool hasEqualSettings(const BaseEffect& other) const;

    // Runs `change` with undo registration off on the target's undo manager: the canvas moves
    // an effect makes are undone by whoever applied or edited the effect.
    static void withoutUndo(const std::shared_ptr<EffectTargetProtocol>& target,
                            const std::function<void()>& change);

private:
    std::weak_ptr<EffectTargetProtocol> m_target;
    QRectF m_targetRect;
};

using EffectRef = std::shared_ptr<BaseEffect>;

inline EffectRef effectFromObject(const Platform::ObjectRef& object) {
    return std::dynamic_pointer_cast<BaseEffect>(object);
}
