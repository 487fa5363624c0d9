#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include "QuorbitEditor/Annotations/KnobDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <algorithm>

GraphicDrawerBase::GraphicDrawerBase() = default;
GraphicDrawerBase::~GraphicDrawerBase() = default;

QString GraphicDrawerBase::drawerClassName() const {
    return QStringLiteral("GraphicDrawerBase");
}

bool GraphicDrawerBase::isRasterfarian() const {
    const auto g = graphic();
    return g && g->rasterfarian();
}

void GraphicDrawerBase::drawWithContextInfo(const QVariantMap&) {}

void GraphicDrawerBase::drawForGalleryInRect(const QRectF&) {
    drawWithContextInfo({});
}

void GraphicDrawerBase::drawForDragImageInRect(const QRectF& rect) {
    drawForGalleryInRect(rect);
}

void GraphicDrawerBase::drawKnobsInRect(const QRectF&) {
    const auto g = graphic();
    if (!g || g->isBeingMovedOrResized())
        return;
    if (g->isBeingEdited())
        KnobDrawer::drawEditKnobs(g->knobs());
    else
        KnobDrawer::drawRegularKnobs(g->knobs());
}

void GraphicDrawerBase::drawHoveredKnobsInRect(const QRectF&) {
    if (const auto g = graphic())
        KnobDrawer::drawHoveredRegularKnobs(g->knobs());
}

void GraphicDrawerBase::drawSpecialKnobsInRect(const QRectF&) {
    const auto g = graphic();
    // An object without points has no place for its knobs.
    if (!g || g->isBeingMovedOrResized() || g->points().isEmpty())
        return;
    if (g->rotatable())
        KnobDrawer::drawRotateKnob(g->rotateKnob());
    QList<QPointF> knobs = g->hotKnobs();
    if (g->supportsTails()) {
        const QPointF tail = g->newTailKnob();
        KnobDrawer::drawNewTailKnob(tail);
        knobs.removeAll(tail);
        if (!g->isBeingEdited() && g->isKindOfClass(QStringLiteral("CalloutGraphic")) &&
            g->valueForKey(QStringLiteral("tailCount")).toInt() > 0)
            KnobDrawer::drawCenterControlPoint(g->centerPoint());
        knobs.removeAll(g->centerPoint());
    }
    KnobDrawer::drawSpecialKnobs(knobs);
}

QRectF GraphicDrawerBase::cacheRect() const {
    const auto g = graphic();
    return g ? g->dirtyRect() : QRectF();
}

QList<QRectF> GraphicDrawerBase::dirtyRects() const {
    const auto g = graphic();
    return g ? g->dirtyRects() : QList<QRectF>();
}

std::optional<Platform::Shadow>
GraphicDrawerBase::constrainedShadowForGraphic(const ShapeGraphic& graphic) {
    auto shadow = graphic.shadow();
    if (!shadow)
        return std::nullopt;
    shadow->setBlurRadius(std::min(shadow->blurRadius(), 1.0));
    shadow->setOffset(QPointF(std::clamp(shadow->offset().x(), -1.0, 1.0),
                              std::clamp(shadow->offset().y(), -1.0, 1.0)));
    return shadow;
}

float GraphicDrawerBase::constrainStrokeOfGraphic(ShapeGraphic& graphic, double maxWidth) {
    const float width = static_cast<float>(std::min(double(graphic.strokeWidth()), maxWidth));
    graphic.setStrokeWidth(width);
    return width;
}

std::shared_ptr<ShapeGraphic> GraphicDrawerBase::galleryCopyGraphic(const ShapeGraphic& graphic) {
    auto copy = graphic.copy();
    const QRectF box = copy->boundingBox();
    copy->moveBy(-box.topLeft());
    return copy;
}
