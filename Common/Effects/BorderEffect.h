#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

#include "Platform/Graphics/Color.h"

// A solid outline of one colour around the whole image, outside the content: applying it
// grows the canvas by the width on every side and the border fills that margin.
class BorderEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "BorderEffect";

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Border; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString quickStyleTooltip() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Border"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectBorder"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectBorder-light");
    }
    bool isVector() const override { return true; }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    void unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void scaleByXbyY(float x, float y) override;

    float borderWidth() const { return m_width; }
    // Whole points; moves the canvas edge of an applied border by the difference.
    void setBorderWidth(float width);
    Platform::Color effectColor() const { return m_color; }
    void setEffectColor(const Platform::Color& color);
    float borderOpacity() const { return m_opacity; }
    void setBorderOpacity(float percent);
    float borderEffectVersion() const { return m_version; }

    // The rectangle grown (outward) or shrunk by the width on every side.
    QRectF insetRect(const QRectF& rect, bool outward) const;
    // The outline the stroke follows: the target rectangle grown by half the width.
    QRectF outlineRect() const;

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    float m_version = 1.0f;
    float m_opacity = 100.0f;
    float m_width = 2.0f;
    Platform::Color m_color = Platform::Color::white(0, 1);
};

inline constexpr EffectKindRecord kBorderEffectKind{
    .type = BaseEffect::Border,
    .archivedClassName = BorderEffect::kClassName,
    .toggleAction = "toggleBorderEffect:",
    .toolbarIdentifier = "BorderEffectIdentifier",
    .renderToolName = "border",
    .make = &EffectKindMaking::plain<BorderEffect>,
    .registerArchiveClass = &BorderEffect::registerArchiveClass,
};
