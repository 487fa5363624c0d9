#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"

#include <QSizeF>

#include <optional>

// A drop shadow towards one of eight directions or all around. It draws nothing: it hands
// its shadow to the target, which casts it from the flattened picture, and keeps the canvas
// large enough to hold it.
class ShadowEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "ShadowEffect";

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Shadow; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Shadow"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectShadow"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectShadow-light");
    }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;

    int shadowEffectOffsetMultiplier() const { return m_multiplier; }
    void setShadowEffectOffsetMultiplier(int multiplier);
    float shadowEffectBlurRadius() const { return m_blur; }
    void setShadowEffectBlurRadius(float radius);
    QSizeF shadowEffectOffset() const { return m_offset; }
    void setShadowEffectOffset(const QSizeF& offset);
    Platform::Color effectColor() const { return m_color; }
    void setEffectColor(const Platform::Color& color);
    float shadowEffectOpacity() const { return float(m_color.resolved().alpha() * 100.0); }
    void setShadowEffectOpacity(float percent);
    // The direction picked in the panel; its offset is the direction. Invalid for none.
    QVariant effectShadowControlShadow() const;
    void setEffectShadowControlShadow(const QVariant& shadow);

    // A new shadow: the direction times the distance, the blur and the colour.
    Platform::Shadow shadow() const;
    // The canvas that holds the content of `base` with `next` cast instead of `previous`.
    static QRectF shadowRect(const QRectF& base, const std::optional<Platform::Shadow>& previous,
                             const std::optional<Platform::Shadow>& next);

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    void shadowUpdatedFromOldShadow(const Platform::Shadow& old);

    float m_version = 1.0f;
    int m_multiplier = 5;
    float m_blur = 5.0f;
    Platform::Color m_color = Platform::Color::white(0, 0.75);
    std::optional<Platform::Shadow> m_controlShadow =
        Platform::Shadow(QPointF(1, -1), 5.0, Platform::Color::white(0, 1.0 / 3.0));
    QSizeF m_offset{1, -1};
};

inline constexpr EffectKindRecord kShadowEffectKind{
    .type = BaseEffect::Shadow,
    .archivedClassName = ShadowEffect::kClassName,
    .toggleAction = "toggleShadowEffect:",
    .toolbarIdentifier = "ShadowEffectIdentifier",
    .renderToolName = "shadow",
    .make = &EffectKindMaking::plain<ShadowEffect>,
    .registerArchiveClass = &ShadowEffect::registerArchiveClass,
};
