/*
 * Draws handles as filled and outlined circles whose radius and line width shrink as the knob
 * scale grows. The scale, the avoid list and the arrow image are shared by all calls without
 * locking, so setKnobScale and setAvoidObjects must run before the drawing they are to affect.
 * Lists of points go through drawKnobList and lone knobs through drawSingleKnob, while
 * drawCenterControlPoint does its own drawing. All three skip a point that
 * pointIsInsideAvoidObjects reports.
 */
#include "QuorbitEditor/Annotations/KnobDrawer.h"

#include "Platform/Graphics/BezierPath.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QPainter>

namespace {

// Stays above zero, since setKnobScale is the only writer; knobSize and knobStrokeWidth divide by
// it unchecked.
float g_knobScale = 1;
// The shared pointers keep the listed objects alive until setAvoidObjects replaces the list.
QList<std::shared_ptr<ShapeGraphic>>& avoidObjects() {
    static QList<std::shared_ptr<ShapeGraphic>> objects;
    return objects;
}
QImage& moveArrow() {
    static QImage image;
    return image;
}

// Four arrow heads round a cross, black on transparent, 13 pixels square.
QImage makeMoveArrow() {
    QImage image(13, 13, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(6.5, 1.5), QPointF(6.5, 11.5));
    p.drawLine(QPointF(1.5, 6.5), QPointF(11.5, 6.5));
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    // The upward head, tip at (6.5, 0), is turned about the image's centre in quarter steps; the
    // first turn puts the tip at (13, 6.5), the right edge.
    const QPolygonF up{{6.5, 0}, {9, 3}, {4, 3}};
    for (int turn = 0; turn < 4; ++turn) {
        QTransform t;
        t.translate(6.5, 6.5);
        t.rotate(90 * turn);
        t.translate(-6.5, -6.5);
        p.drawPolygon(t.map(up));
    }
    return image;
}

Platform::BezierPath circle(const QPointF& center, double radius, double lineWidth) {
    Platform::BezierPath path = Platform::BezierPath::withOvalInRect(
        QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius));
    path.closePath();
    path.setLineWidth(lineWidth);
    return path;
}

} // namespace

// Used as a radius: at scale 2 it is 1.5 canvas units, which the zoom brings back to 3 on screen.
float KnobDrawer::knobSize() {
    return 3.0f / g_knobScale;
}

float KnobDrawer::knobStrokeWidth() {
    return 1.0f / g_knobScale;
}

float KnobDrawer::knobScale() {
    return g_knobScale;
}

void KnobDrawer::setKnobScale(float scale) {
    // A zoom of 0 would make every knob infinitely large.
    g_knobScale = scale > 0 ? scale : 1;
}

void KnobDrawer::setAvoidObjects(const QList<std::shared_ptr<ShapeGraphic>>& objects) {
    avoidObjects() = objects;
}

// The knob radius is handed to hitTest along with the point, so the distance passed follows the
// zoom too. Null entries are skipped, and an empty list avoids nothing.
bool KnobDrawer::pointIsInsideAvoidObjects(const QPointF& point) {
    for (const auto& object : avoidObjects())
        if (object && object->hitTest(point, knobSize()))
            return true;
    return false;
}

Platform::Color KnobDrawer::editKnobFill(double opacity) {
    return Platform::Color::rgb(75.0 / 255.0, 134.0 / 255.0, 1, opacity);
}

void KnobDrawer::drawKnobList(const QList<QPointF>& points, const Platform::Color& fill,
                              const Platform::Color& outline, bool halfPointShift) {
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    context->setFillColor(fill);
    context->setStrokeColor(outline);
    // The shift stays in the caller's graphics state, which the canvas saves around knobs.
    if (halfPointShift)
        context->translate(0.5, 0.5);
    for (const QPointF& p : points) {
        if (pointIsInsideAvoidObjects(p))
            continue;
        const Platform::BezierPath path = circle(p, knobSize(), knobStrokeWidth());
        context->fillPath(path);
        context->strokePath(path);
    }
}

void KnobDrawer::drawRegularKnobs(const QList<QPointF>& points) {
    drawRegularKnobs(points, 1.0);
}

// Half opacity applies to fill and outline alike, which sets hovered knobs apart from selected
// ones.
void KnobDrawer::drawHoveredRegularKnobs(const QList<QPointF>& points) {
    drawRegularKnobs(points, 0.5);
}

void KnobDrawer::drawEditKnobs(const QList<QPointF>& points) {
    drawEditKnobs(points, 1.0);
}

void KnobDrawer::drawRegularKnobs(const QList<QPointF>& points, double opacity) {
    drawKnobList(points, Platform::Color::rgb(1, 1, 1, opacity),
                 Platform::Color::rgb(0, 0, 0, opacity), true);
}

void KnobDrawer::drawEditKnobs(const QList<QPointF>& points, double opacity) {
    drawKnobList(points, editKnobFill(opacity), Platform::Color::rgb(0, 0, 0, opacity), true);
}

void KnobDrawer::drawSpecialKnobs(const QList<QPointF>& points) {
    DrawingContext* context = DrawingContext::current();
    if (!context)
        return;
    // The outline is the stroke colour already in force, so the caller chooses it. Reading it
    // needs a context, hence the check here ahead of the one in drawKnobList.
    drawKnobList(points, specialKnobFill(), context->strokeColor(), false);
}

void KnobDrawer::drawSingleKnob(const QPointF& point, const Platform::Color& fill) {
    DrawingContext* context = DrawingContext::current();
    if (!context || pointIsInsideAvoidObjects(point))
        return;
    // Only the fill is set here; the outline takes whatever stroke colour the context holds, and
    // no half-point shift is added.
    context->setFillColor(fill);
    const Platform::BezierPath path = circle(point, knobSize(), knobStrokeWidth());
    context->fillPath(path);
    context->strokePath(path);
}

void KnobDrawer::drawRotateKnob(const QPointF& point) {
    drawSingleKnob(point, rotateKnobFill());
}

void KnobDrawer::drawNewTailKnob(const QPointF& point) {
    drawSingleKnob(point, newTailKnobFill());
}

void KnobDrawer::drawCenterControlPoint(const QPointF& point) {
    DrawingContext* context = DrawingContext::current();
    if (!context || pointIsInsideAvoidObjects(point))
        return;
    context->setFillColor(Platform::Color::rgb(1, 1, 1, 0.6));
    context->setStrokeColor(Platform::Color::rgb(0, 0, 0, 0.9));
    // The radius is a fixed 8 canvas units, but the line width follows the knob scale: 0.5 at
    // scale 2.
    const Platform::BezierPath path = circle(point, 8, knobStrokeWidth());
    context->fillPath(path);
    context->strokePath(path);
    const QImage image = moveArrowImage();
    // Centres the image on the point: 13 pixels square at (20, 20) starts at (13.5, 13.5).
    const QRectF rect(point.x() - image.width() / 2.0, point.y() - image.height() / 2.0,
                      image.width(), image.height());
    context->drawImage(image, rect, 0.9);
}

QImage KnobDrawer::moveArrowImage() {
    // Built on first use. Passing a null image to setMoveArrowImage therefore brings the built-in
    // arrow back at the next call.
    if (moveArrow().isNull())
        moveArrow() = makeMoveArrow();
    return moveArrow();
}

void KnobDrawer::setMoveArrowImage(const QImage& image) {
    moveArrow() = image;
}
