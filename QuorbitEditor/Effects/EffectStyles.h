#pragma once

#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectTargetProtocol.h"
#include "QuorbitEditor/Galleries/GalleryDrawableObject.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class EffectRenderer;
class QPainter;

// The stand-in canvas an effect style's effects are applied to: the canvas rectangle they
// grow or shrink, where the sample picture lies on it, and the shadow a shadow effect asks
// for. Nothing done on it is undoable.
class EffectGalleryFakeCanvas : public EffectTargetProtocol {
public:
    static constexpr double kDefaultWidth = 118.25;
    static constexpr double kDefaultHeight = 88.75;
    EffectGalleryFakeCanvas();
    explicit EffectGalleryFakeCanvas(std::shared_ptr<EffectRenderer> renderer);

    std::shared_ptr<EffectRenderer> effectRenderer() const { return m_renderer; }
    void setEffectRenderer(std::shared_ptr<EffectRenderer> renderer) {
        m_renderer = std::move(renderer);
    }
    const std::optional<Platform::Shadow>& effectShadow() const { return m_shadow; }
    QRectF targetCanvasRect() const { return m_targetCanvasRect; }
    // Sets the sample's place as well.
    void setTargetCanvasRect(const QRectF& rect);
    QRectF backgroundImageRect() const { return m_backgroundImageRect; }
    void setBackgroundImageRect(const QRectF& rect) { m_backgroundImageRect = rect; }
    // A copy without renderer.
    std::shared_ptr<EffectGalleryFakeCanvas> copyCanvas() const;

    void addEffect(const Platform::ObjectRef& effect) override;
    void removeEffect(const Platform::ObjectRef& effect) override;
    // The canvas takes the rectangle's whole-point size; the effects and the sample move by
    // the truncated opposite of its origin.
    void adjustCanvasRect(const QRectF& rect) override;
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef&) const override {
        return nullptr;
    }
    Platform::UndoManager* undoManager() const override { return nullptr; }
    QList<Platform::ObjectRef> appliedEffects() const override { return {}; }
    QRectF currentTargetRect() const override { return m_targetCanvasRect; }
    void setShadow(const std::optional<Platform::Shadow>& shadow) override { m_shadow = shadow; }
    void flattenAll() override {}
    bool isReal() const override { return false; }

private:
    std::shared_ptr<EffectRenderer> m_renderer;
    std::optional<Platform::Shadow> m_shadow;
    QRectF m_targetCanvasRect;
    QRectF m_backgroundImageRect;
};

// One effect style: a private renderer holding the style's effects, applied to its own stand-in
// canvas; it draws the style's thumbnail and tooltip.
class EffectGalleryObjectDrawer final : public Platform::Object, public GalleryDrawableObject {
public:
    static constexpr const char* kArchivedClassName = "EffectGalleryObjectDrawer";
    EffectGalleryObjectDrawer();
    QString className() const override { return QString::fromLatin1(kArchivedClassName); }
    static void registerArchiveClass();

    std::shared_ptr<EffectRenderer> effectRenderer() const { return m_renderer; }
    std::shared_ptr<EffectGalleryFakeCanvas> fakeCanvas() const { return m_canvas; }
    QList<EffectRef> styleListOfEffects() const;
    QRectF currentTargetRect() const;
    void setCurrentTargetRect(const QRectF& rect);

    // The effect itself joins the style, targeting its canvas.
    void applyEffect(const EffectRef& effect);
    void unapplyEffect(const EffectRef& effect);
    // A copy of each, in order.
    void applyEffects(const QList<EffectRef>& effects);

    std::shared_ptr<EffectGalleryObjectDrawer> copyDrawer() const;
    bool isEqualTo(const EffectGalleryObjectDrawer& other) const;
    bool isEqualToGalleryObject(const GalleryDrawableObject& other) const override;
    // The same number of effects, each with an equal one of its class among `effects`.
    bool holdsExactly(const QList<EffectRef>& effects) const;

    // The thumbnail drawn centred in `rect` of the painter: the canvas rendered at the size it
    // shows at.
    void drawForGalleryInRect(QPainter& painter, const QRectF& rect) const override;
    // The style on the sample at the canvas's own size times `scale`.
    QImage renderedCanvas(double scale = 1) const;
    // The sample placed in `b` on a transparent canvas of `size` (y-up, `height` high).
    static QImage sampleCanvas(QSize size, const QRectF& b, double height, bool transparent);
    // The scale and the layer's place (in the scaled painter) for a cell.
    struct Placement {
        float scale = 1;
        QPointF origin;
    };
    Placement placementInRect(const QRectF& rect) const;
    QString tooltipForObject() const override;

private:
    void link();

    std::shared_ptr<EffectRenderer> m_renderer;
    std::shared_ptr<EffectGalleryFakeCanvas> m_canvas;
};

using EffectDrawerRef = std::shared_ptr<EffectGalleryObjectDrawer>;

// The built-in styles, in order: none; edge (right and bottom) with shadow; shark edge, shadow
// and a white border; perspective (x −20) with reflection.
namespace EffectStylesDefaults {
QList<EffectDrawerRef> defaultItems();
} // namespace EffectStylesDefaults

// The sample picture of the thumbnails ("EffectGallerySampleImage") and its form for a style
// without effects ("EffectGallerySampleImageTransparent").
namespace EffectGalleryArtwork {
QImage imageNamed(const QString& name);
} // namespace EffectGalleryArtwork
