#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

// One colour filter over the whole image: monochrome, sepia, invert or sharpen, at an
// intensity in whole percent (invert takes none). The canvas keeps its size.
class FilterEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "FilterEffect";
    enum Kind : quint64 { Monochrome = 0, Sepia = 1, Invert = 2, Sharpen = 3 };

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Filter; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Color Filters"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectFilters"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectFilters-light");
    }

    std::shared_ptr<BaseEffect> copyEffect() const override;

    float filterIntensity() const { return m_intensity; }
    // Whole percent, halves away from zero.
    void setFilterIntensity(float percent);
    quint64 filterEffectType() const { return m_kind; }
    // Observers of usesIntensity hear of the change too.
    void setFilterEffectType(quint64 kind);
    bool usesIntensity() const { return m_kind != Invert; }

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    float m_intensity = 100.0f;
    quint64 m_kind = Monochrome;
};

inline constexpr EffectKindRecord kFilterEffectKind{
    .type = BaseEffect::Filter,
    .archivedClassName = FilterEffect::kClassName,
    .toggleAction = "toggleFilterEffect:",
    .toolbarIdentifier = "ColorFilterEffectIdentifier",
    .renderToolName = "filter",
    .make = &EffectKindMaking::plain<FilterEffect>,
    .registerArchiveClass = &FilterEffect::registerArchiveClass,
};
