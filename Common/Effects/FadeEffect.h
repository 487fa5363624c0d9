#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

// Fades the image out towards the chosen sides: within a band of the given width along each
// side, the image keeps (1 − a(1 − t))² of its opacity, a the intensity and t the distance
// from the outer edge across the band. The canvas keeps its size.
class FadeEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "FadeEffect";
    // The side bits of the edge effect.
    enum Side : quint32 { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Fade; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Fade"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectFade"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectFade-light");
    }

    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;

    quint32 fadeEffectSides() const { return m_sides; }
    void setFadeEffectSides(quint32 sides);
    float fadeEffectSize() const { return m_size; }
    void setFadeEffectSize(float size);
    float fadeEffectIntensity() const { return m_intensity; }
    void setFadeEffectIntensity(float percent);

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    quint32 m_sides = Right | Bottom;
    float m_size = 12.0f;
    float m_intensity = 80.0f;
};

inline constexpr EffectKindRecord kFadeEffectKind{
    .type = BaseEffect::Fade,
    .archivedClassName = FadeEffect::kClassName,
    .toggleAction = "toggleFadeEffect:",
    .toolbarIdentifier = "FadeEffectIdentifier",
    .renderToolName = "fade",
    .make = &EffectKindMaking::plain<FadeEffect>,
    .registerArchiveClass = &FadeEffect::registerArchiveClass,
};
