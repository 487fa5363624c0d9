#pragma once

#include "Platform/Graphics/Color.h"

#include <QImage>
#include <QList>
#include <QPointF>

#include <memory>

class ShapeGraphic;

// Draws the round handles of selected and hovered objects into the current DrawingContext
// at one size on screen whatever the zoom, leaving out knobs that would sit on objects the
// canvas asks it to avoid. Class-wide state, set by the canvas before each redraw.
class KnobDrawer {
public:
    // 3 and 1 points on screen, in canvas units at the current knob scale.
    static float knobSize();
    static float knobStrokeWidth();
    static float knobScale();
    static void setKnobScale(float scale);
    static void setAvoidObjects(const QList<std::shared_ptr<ShapeGraphic>>& objects);
    static bool pointIsInsideAvoidObjects(const QPointF& point);

    static void drawRegularKnobs(const QList<QPointF>& points);
    static void drawHoveredRegularKnobs(const QList<QPointF>& points);
    static void drawEditKnobs(const QList<QPointF>& points);
    static void drawRegularKnobs(const QList<QPointF>& points, double opacity);
    static void drawEditKnobs(const QList<QPointF>& points, double opacity);
    static void drawSpecialKnobs(const QList<QPointF>& points);
    static void drawRotateKnob(const QPointF& point);
    static void drawNewTailKnob(const QPointF& point);
    // Radius 8 whatever the zoom, with the move-arrow image on it.
    static void drawCenterControlPoint(const QPointF& point);

    // The image drawn on the centre control point ("MoveArrow").
    static QImage moveArrowImage();
    static void setMoveArrowImage(const QImage& image);

    // The colours of the knob kinds.
    static Platform::Color editKnobFill(double opacity);
    static Platform::Color specialKnobFill() { return Platform::Color::rgb(1, 1, 0, 1); }
    static Platform::Color rotateKnobFill() { return Platform::Color::rgb(0, 1, 0, 1); }
    static Platform::Color newTailKnobFill() {
        return Platform::Color::rgb(0, 222.0 / 255.0, 1, 1);
    }

private:
    static void drawKnobList(const QList<QPointF>& points, const Platform::Color& fill,
                             const Platform::Color& outline, bool halfPointShift);
    static void drawSingleKnob(const QPointF& point, const Platform::Color& fill);
};
