/*
 * Builds right-pointing arrow outlines whose measures all come from the given rectangle. TextArrow
 * works out the measures once, head() draws the shared head as an open path from the upper shaft
 * corner round the tip to the lower one, and each public function adds its own tail and closes the
 * path along the top of the shaft.
 */
#include "Common/VistrelCommon/Geometry/TextArrowPaths.h"

using Platform::BezierPath;

namespace BezierPathVistrelCommon {

namespace {

struct TextArrow {
    double X, Y, W, H, r, t, right, headX, backX, top, midY, shaftTop, shaftBottom;

    explicit TextArrow(const QRectF& rect)
        : X(rect.x()), Y(rect.y()), W(rect.width()), H(rect.height()) {
        double a = 0.7 * H, e = H;
        // A short arrow keeps its head to two thirds of the length.
        if (0.7 * H > 2 * W / 3) {
            // For W = 60 and H = 100 the head would be 70 long, above the limit of 40; a becomes
            // 40 and e about 57, which shrinks the corner radius with it.
            a = 2 * W / 3;
            e = a / 0.7;
        }
        r = e / 30;
        t = 0.55 * H;
        // The shaft is centred: H = 100 gives t = 55 and a gap of 22.5 above and below.
        const double g = (H - t) / 2;
        right = X + W;
        headX = right - a;
        backX = headX - 0.125 * a;
        top = Y + H;
        midY = Y + H / 2;
        shaftTop = top - g;
        shaftBottom = Y + g;
    }

    BezierPath head() const {
        BezierPath path;
        path.setLineJoinStyle(BezierPath::LineJoin::Round);
        path.moveTo(QPointF(headX, shaftTop));
        path.appendArcFromPoint(QPointF(backX, top), QPointF(right, midY), r);
        path.appendArcFromPoint(QPointF(right, midY), QPointF(backX, Y), r);
        path.appendArcFromPoint(QPointF(backX, Y), QPointF(headX, shaftBottom), r);
        path.lineTo(QPointF(headX, shaftBottom));
        return path;
    }
};

} // namespace

BezierPath bezierPathWithBasicTextArrow1InRect(const QRectF& rect) {
    const TextArrow a(rect);
    BezierPath path = a.head();
    path.lineTo(QPointF(a.X + a.t / 2, a.shaftBottom));
    // The radius is half the shaft's thickness, so this arc and the next meet at midY as a half
    // circle.
    path.appendArcFromPoint(QPointF(a.X, a.shaftBottom), QPointF(a.X, a.midY), a.t / 2);
    path.appendArcFromPoint(QPointF(a.X, a.shaftTop), QPointF(a.X + 0.1 * a.W, a.shaftTop),
                            a.t / 2);
    path.closePath();
    return path;
}

BezierPath bezierPathWithBasicTextArrow2InRect(const QRectF& rect) {
    const TextArrow a(rect);
    // With t = 55 each side moves in by 2.75, so the tail is 49.5 high while the shaft still meets
    // the head at 55.
    const double i = 0.05 * a.t;
    BezierPath path = a.head();
    path.lineTo(QPointF(a.X + a.r, a.shaftBottom + i));
    path.appendArcFromPoint(QPointF(a.X, a.shaftBottom + i), QPointF(a.X, a.midY), a.r);
    path.appendArcFromPoint(QPointF(a.X, a.shaftTop - i), QPointF(a.headX, a.shaftTop - i), a.r);
    path.closePath();
    return path;
}

} // namespace BezierPathVistrelCommon
