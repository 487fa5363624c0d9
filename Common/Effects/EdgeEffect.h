#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKind.h"

#include "Platform/Graphics/BezierPath.h"

#include <QPointF>

#include <cstdint>
#include <optional>

// Cuts the image along a wavy, saw-tooth or torn line on any set of its four sides; what lies
// between the image rectangle and that outline is erased. The canvas keeps its size. The
// outline (y up, walked clockwise) is cached: a torn edge is drawn from the effect's own seed,
// so every repaint, export and reopened project tears the same way, and it is built anew only
// when the rectangle it cuts, the sides, the style or the size change.
class EdgeEffect : public BaseEffect {
public:
    static constexpr const char* kClassName = "EdgeEffect";
    enum Side : quint32 { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    enum Style : quint32 { Wave = 0, Shark = 1, Torn = 2 };

    EdgeEffect();

    QString className() const override { return QString::fromLatin1(kClassName); }
    const Platform::PropertyTable& propertyTable() const override;

    quint32 effectType() const override { return Edge; }
    QStringList effectModifiableKeys() const override;
    QString humanReadableName() const override;
    QString quickStyleTooltip() const override;
    QString descriptionTooltip() const override;
    QString actionableTooltip() const override;
    QString pemoTag() const override { return QStringLiteral("Edges"); }
    QString previewIconName() const override { return QStringLiteral("editor-effectEdges"); }
    QString lightSheetIconName() const override {
        return QStringLiteral("editor-effectEdges-light");
    }

    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override;
    std::shared_ptr<BaseEffect> copyEffect() const override;
    void moveBy(const QPointF& delta) override;
    void scaleByXbyY(float x, float y) override;

    quint32 edgeEffectSides() const { return m_sides; }
    void setEdgeEffectSides(quint32 sides);
    quint32 edgeEffectStyle() const { return m_style; }
    void setEdgeEffectStyle(quint32 style);
    float edgeEffectSize() const { return m_size; }
    void setEdgeEffectSize(float size);
    float edgeEffectVersion() const { return m_version; }
    std::uint32_t seed() const { return m_seed; }

    bool effectAppliesToLeftSide() const { return m_sides & Left; }
    bool effectAppliesToRightSide() const { return m_sides & Right; }
    bool effectAppliesToTopSide() const { return m_sides & Top; }
    bool effectAppliesToBottomSide() const { return m_sides & Bottom; }

    QString humanReadableStyle() const;
    QString humanReadableSides() const;

    // min(size, width / 3, height / 3) of the target rectangle.
    float effectiveEffectSize() const;
    // The corners of the outline: each edged side's base line lies half the depth inside.
    void createEdgeEffectPoints();
    QPointF lowerLeftPoint() const { return m_lowerLeft; }
    QPointF upperLeftPoint() const { return m_upperLeft; }
    QPointF upperRightPoint() const { return m_upperRight; }
    QPointF lowerRightPoint() const { return m_lowerRight; }

    // The outline of the rectangle `coalesceBounds` names (the bounds of what the effects
    // before it drew), or of the target rectangle; built once and kept while neither it nor a
    // setting changes.
    Platform::BezierPath edgeEffectPath(const std::optional<QRectF>& coalesceBounds = std::nullopt);
    bool hasCachedPath() const { return m_path.has_value() && m_pathRect == targetRect(); }

    static void registerArchiveClass();

protected:
    bool hasEqualSettings(const BaseEffect& other) const override;

private:
    void discardPath() { m_path.reset(); }
    void styleToPoint(Platform::BezierPath& path, const QPointF& corner,
                      std::uint32_t sideSeed) const;

    float m_version = 1.0f;
    QPointF m_lowerLeft, m_upperLeft, m_upperRight, m_lowerRight;
    quint32 m_sides = Right | Bottom;
    quint32 m_style = Torn;
    float m_size = 12.0f;
    std::uint32_t m_seed = 0;
    std::optional<Platform::BezierPath> m_path;
    // The rectangle the cached outline cuts: another one builds a new outline.
    QRectF m_pathRect;
};

inline constexpr EffectKindRecord kEdgeEffectKind{
    .type = BaseEffect::Edge,
    .archivedClassName = EdgeEffect::kClassName,
    .toggleAction = "toggleEdgeEffect:",
    .toolbarIdentifier = "EdgeEffectIdentifier",
    .renderToolName = "edge",
    .make = &EffectKindMaking::plain<EdgeEffect>,
    .registerArchiveClass = &EdgeEffect::registerArchiveClass,
};
