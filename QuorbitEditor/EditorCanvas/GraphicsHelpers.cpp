/*
 * Measures canvas objects by their rotated bounding boxes, either testing one against a rectangle
 * or joining those of many. boundingBoxOfObjects filters with doesObjectIntersectBox unless it was
 * given the zero rectangle; null objects and those that are no shapes are skipped.
 */
#include "QuorbitEditor/EditorCanvas/GraphicsHelpers.h"

#include "QuorbitEditor/Annotations/ShapeGraphic.h"

namespace {

// Left and top edges belong to the rectangle, right and bottom do not: 0 to 10 holds 0 but not 10.
bool containsPoint(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool overlaps(const QRectF& a, const QRectF& b) {
    // Strict comparisons, so boxes that merely touch do not overlap, and a box without area
    // overlaps nothing. A level line from (2, 5) to (8, 5) fails here and is caught by the corner
    // test instead.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
           b.top() < a.bottom() && a.width() > 0 && a.height() > 0 && b.width() > 0 &&
           b.height() > 0;
}

} // namespace

namespace GraphicsHelpers {

bool doesObjectIntersectBox(const Platform::ObjectRef& object, const QRectF& rect) {
    const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
    if (!shape)
        return false;
    const QRectF box = shape->rotatedBoundingBox();
    return overlaps(box, rect) || containsPoint(rect, box.topLeft()) ||
           containsPoint(rect, box.topLeft() + QPointF(box.width(), box.height()));
}

QRectF boundingBoxOfObjects(const QList<Platform::ObjectRef>& objects, const QRectF& rect) {
    const bool all = rect == QRectF();
    QRectF result;
    // Tells "nothing found yet" from a first box that happens to be empty.
    bool any = false;
    for (const auto& object : objects) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape || (!all && !doesObjectIntersectBox(object, rect)))
            continue;
        const QRectF box = shape->rotatedBoundingBox();
        // A united empty rectangle is dropped by Qt; lines keep their extent this way.
        result = any ? QRectF(QPointF(std::min(result.left(), box.left()),
                                      std::min(result.top(), box.top())),
                              QPointF(std::max(result.right(), box.right()),
                                      std::max(result.bottom(), box.bottom())))
                     : box;
        any = true;
    }
    return any ? result : QRectF();
}

} // namespace GraphicsHelpers
