#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <optional>

// The record of a destructive crop among a document's flattened objects: invisible and
// never hit, its drawer clears everything outside the crop path when the flat picture is
// drawn. Tool type 0 (Selection).
class CropGraphic : public ShapeGraphic {
public:
    CropGraphic();

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;

    // The area to keep, in canvas points; none until the canvas sets it.
    std::optional<Platform::BezierPath> cropPath() const { return m_cropPath; }
    void setCropPath(std::optional<Platform::BezierPath> path) { m_cropPath = std::move(path); }

    void encodeWithCoder(Platform::KeyedArchiver& coder) const override;
    bool initWithCoder(Platform::KeyedUnarchiver& coder) override;
    static void registerArchiveClass();

    QList<QRectF> dirtyRects() const override { return {}; }
    bool hitTest(const QPointF&, float) const override { return false; }
    bool includeWhenPasting() const override { return false; }
    void canvasShiftedBy(const QPointF& delta) override;
    void scaleByXbyY(float x, float y) override;

protected:
    std::shared_ptr<ShapeGraphic> makeInstance() const override;
    void copyValuesInto(ShapeGraphic& copy) const override;

private:
    std::optional<Platform::BezierPath> m_cropPath;
};
