#pragma once

#include "Platform/Graphics/Shadow.h"
#include "QuorbitEditor/Annotations/EditorGraphicDrawerProtocol.h"

#include <QList>
#include <QRectF>
#include <QVariantMap>

#include <memory>
#include <optional>

class ShapeGraphic;

// The drawer of a plain ShapeGraphic and the base of every drawer: it draws nothing itself
// but the knobs, and holds the helpers gallery drawing uses. It refers to its object weakly;
// once the object is gone it draws nothing and its rectangles are empty.
class GraphicDrawerBase : public EditorGraphicDrawerProtocol {
public:
    GraphicDrawerBase();
    ~GraphicDrawerBase() override;

    // The drawer class name, as the lookup table names it.
    virtual QString drawerClassName() const;

    void markDirty() override {}
    void setGraphic(const std::shared_ptr<ShapeGraphic>& graphic) override { m_graphic = graphic; }
    std::shared_ptr<ShapeGraphic> graphic() const override { return m_graphic.lock(); }
    bool isRasterfarian() const override;

    // Into the current DrawingContext.
    virtual void drawWithContextInfo(const QVariantMap& contextInfo);
    virtual void drawForGalleryInRect(const QRectF& rect);
    virtual void drawForDragImageInRect(const QRectF& rect);
    // The rectangle is not consulted: every knob is drawn.
    virtual void drawKnobsInRect(const QRectF& rect);
    virtual void drawHoveredKnobsInRect(const QRectF& rect);
    virtual void drawSpecialKnobsInRect(const QRectF& rect);
    virtual QRectF cacheRect() const;
    virtual QList<QRectF> dirtyRects() const;

    // The object's shadow with the blur limited to 1 and the offset to -1..1: a small gallery
    // sample keeps a small shadow. None without a shadow.
    static std::optional<Platform::Shadow> constrainedShadowForGraphic(const ShapeGraphic& graphic);
    static float constrainStrokeOfGraphic(ShapeGraphic& graphic, double maxWidth);
    // A copy moved so its bounding box starts at (0, 0).
    static std::shared_ptr<ShapeGraphic> galleryCopyGraphic(const ShapeGraphic& graphic);

private:
    std::weak_ptr<ShapeGraphic> m_graphic;
};
