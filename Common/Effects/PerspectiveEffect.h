#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

// The whole picture redrawn as if seen from another angle: tilted about its horizontal axis
// by the x rotation and about its vertical axis by the y rotation, with a perspective
// strength. It works on finished pixels, so applying it flattens the annotation objects first;
// it draws at the reflection proxy's place and tilts a reflection with the picture.
class PerspectiveEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "PerspectiveEffect";

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Perspective; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Perspective"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectPerspective"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectPerspective-light");
    }
    bool requiresFlatten() const override { return true; }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;
    std::optional<QRectF> targetRectAccountingForPadding(const QRectF& padding) const override;
    void setInitialAppliedPadding(const QRectF& padding) override;
    QRectF initialAppliedPadding() const { return m_initialPadding; }

    float xRotation() const { return m_xRotation; }
    void setXRotation(float degrees);
    float yRotation() const { return m_yRotation; }
    void setYRotation(float degrees);
    float perspectiveAmount() const { return m_amount; }
    void setPerspectiveAmount(float amount);

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    float m_xRotation = 10.0f;
    float m_yRotation = 20.0f;
    float m_amount = 2.0f;
    QRectF m_initialPadding;
};

inline constexpr EffectKindRecord kPerspectiveEffectKind{
    .type = BaseEffect::Perspective,
    .archivedClassName = PerspectiveEffect::kClassName,
    .toggleAction = "togglePerspectiveEffect:",
    .toolbarIdentifier = "PerspectiveEffectIdentifier",
    .renderToolName = "perspective",
    .make = &EffectKindMaking::plain<PerspectiveEffect>,
    .registerArchiveClass = &PerspectiveEffect::registerArchiveClass,
};
