#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

// A mirror image of the picture's lower part below it, fading out downward. Applying it grows
// the canvas downward by the reflection's height (the whole part of amount × the image's
// height); it draws at the place of the reflection proxy, at the end of the flattened objects.
class ReflectionEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "ReflectionEffect";
    // The proxy both this and the perspective effect draw through, made by its archive class.
    static constexpr const char* kProxyClassName = "PerspectiveReflectionProxy";

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Reflection; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Reflection"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectReflection"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectReflection-light");
    }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;
    std::optional<QRectF> targetRectAccountingForPadding(const QRectF& padding) const override;
    void setInitialAppliedPadding(const QRectF& padding) override;
    QRectF initialAppliedPadding() const { return m_initialPadding; }

    float amount() const { return m_amount; }
    // Moves the canvas bottom by the difference in whole points.
    void setAmount(float amount);
    float transparencyAmount() const { return m_transparency; }
    void setTransparencyAmount(float percent);
    float visibleAmount() const { return m_amount * 100.0f; }
    void setVisibleAmount(float percent) { setAmount(percent / 100.0f); }

    // The whole part of amount × height.
    int reflectionHeight(double height) const;
    // The band right below the padded target rectangle (y up).
    QRectF reflectionRectAccountingForPadding(const QRectF& padding) const;

    // A new proxy of the registered proxy class; none when the drawing side is not loaded.
    static Platform::ObjectRef makeProxy();
    // The padded target: its size grown by (initial − current padding size), its origin moved
    // by (initial − current padding origin).
    static QRectF accountForPadding(const QRectF& rect, const QRectF& initial,
                                    const QRectF& current);

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    float m_amount = 0.2f;
    float m_transparency = 80.0f;
    QRectF m_initialPadding;
};

inline constexpr EffectKindRecord kReflectionEffectKind{
    .type = BaseEffect::Reflection,
    .archivedClassName = ReflectionEffect::kClassName,
    .toggleAction = "toggleReflectionEffect:",
    .toolbarIdentifier = "ReflectionEffectIdentifier",
    .renderToolName = "reflection",
    .make = &EffectKindMaking::plain<ReflectionEffect>,
    .registerArchiveClass = &ReflectionEffect::registerArchiveClass,
};
