/*
 * Works out a target coordinate on one axis and moves each object by the distance from its rotated
 * box to that target. The public align methods only choose an axis and an edge for align(), and
 * the two even spreads only choose an axis for distribute(). align() measures against one
 * reference box, while distribute() lays the objects out from 0 with one computed gap. Null
 * entries in the list are skipped.
 */
#include "QuorbitEditor/CanvasGeometry/ObjectAlignmentController.h"

#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

#include <algorithm>

namespace {

enum class Edge { Low, Middle, High };

// The coordinate of one edge (or the middle) of a y-up rectangle on an axis.
double edgeOf(const QRectF& r, bool isX, Edge edge) {
    const double origin = isX ? r.x() : r.y();
    const double size = isX ? r.width() : r.height();
    switch (edge) {
    case Edge::Low:
        return origin;
    case Edge::Middle:
        return origin + size / 2;
    // High leaves the switch so that the function ends in a return for whatever value comes in.
    case Edge::High:
        break;
    }
    return origin + size;
}

// Each object moves by the exact distance to the reference edge, so the edges end up equal
// even when they were not whole numbers. Edge alignments only move objects that are not
// already at or beyond the reference edge, inwards.
void align(const ObjectAlignmentController::Objects& objects, const QRectF& canvasRect, bool isX,
           Edge edge) {
    // Taken once before the first move, since each move could change the union that later objects
    // are measured against.
    const QRectF reference =
        ObjectAlignmentController::rotatedBoundingBoxOfObjects(objects, canvasRect);
    const double target = edgeOf(reference, isX, edge);
    for (const auto& object : objects) {
        if (!object)
            continue;
        const double value = edgeOf(object->rotatedBoundingBox(), isX, edge);
        // With left edges at 10 and 30 the target is 10, so the first object stays and the second
        // moves by -20. The strict comparisons spare an object already on the edge a moveBy;
        // Middle calls it even for a delta of 0.
        const bool moves = edge == Edge::Middle || (edge == Edge::Low && target < value) ||
                           (edge == Edge::High && value < target);
        if (moves) {
            const double delta = target - value;
            object->moveBy(isX ? QPointF(delta, 0) : QPointF(0, delta));
        }
    }
}

void distribute(const ObjectAlignmentController::Objects& objects, const QRectF& canvasRect,
                bool isX) {
    // A copy without nulls leaves the caller's order alone and makes the count used for the gap
    // that of real objects.
    ObjectAlignmentController::Objects sorted;
    for (const auto& object : objects)
        if (object)
            sorted.append(object);
    if (sorted.isEmpty())
        return;
    // Stable, so objects with equal low edges keep their list order.
    std::stable_sort(sorted.begin(), sorted.end(), [isX](const auto& a, const auto& b) {
        return edgeOf(a->rotatedBoundingBox(), isX, Edge::Low) <
               edgeOf(b->rotatedBoundingBox(), isX, Edge::Low);
    });
    double sizes = 0;
    for (const auto& object : sorted) {
        const QRectF box = object->rotatedBoundingBox();
        sizes += isX ? box.width() : box.height();
    }
    // A single object has no gap; it only moves to 0.
    const double canvasSize = isX ? canvasRect.width() : canvasRect.height();
    // A canvas width of 100 with objects 20, 30 and 20 wide gives a gap of 15 and starts at 0, 35
    // and 80, so the last one ends at 100. With a width of 50 the gap is -10 and the starts are 0,
    // 10 and 30.
    const double gap = sorted.size() > 1 ? (canvasSize - sizes) / double(sorted.size() - 1) : 0;
    double at = 0;
    for (const auto& object : sorted) {
        const double delta = at - edgeOf(object->rotatedBoundingBox(), isX, Edge::Low);
        object->moveBy(isX ? QPointF(delta, 0) : QPointF(0, delta));
        const QRectF moved = object->rotatedBoundingBox();
        // The size is read again after the move, so the next start follows from the box the object
        // has now.
        at += (isX ? moved.width() : moved.height()) + gap;
    }
}

} // namespace

QRectF ObjectAlignmentController::rotatedBoundingBoxOfObjects(const Objects& objects,
                                                              const QRectF& canvasRect) {
    if (objects.size() == 1)
        return canvasRect;
    // The first box sets the limits. Starting from the zeros would pull the origin in: boxes over
    // 10..30 and 50..90 would give 0..90 instead of 10..90. Without objects the result is the zero
    // rect.
    bool first = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // A true union: boxes without width or height (a straight line) count too.
    for (const auto& object : objects) {
        if (!object)
            continue;
        const QRectF b = object->rotatedBoundingBox();
        if (first) {
            minX = b.x(), minY = b.y(), maxX = b.x() + b.width(), maxY = b.y() + b.height();
            first = false;
            continue;
        }
        minX = std::min(minX, b.x());
        minY = std::min(minY, b.y());
        maxX = std::max(maxX, b.x() + b.width());
        maxY = std::max(maxY, b.y() + b.height());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

void ObjectAlignmentController::alignHorizontalLeft(const Objects& o, const QRectF& canvas) {
    align(o, canvas, true, Edge::Low);
}

void ObjectAlignmentController::alignHorizontalCenter(const Objects& o, const QRectF& canvas) {
    align(o, canvas, true, Edge::Middle);
}

void ObjectAlignmentController::alignHorizontalRight(const Objects& o, const QRectF& canvas) {
    align(o, canvas, true, Edge::High);
}

// Low is the bottom and High the top, because y grows upwards here.
void ObjectAlignmentController::alignVerticalBottom(const Objects& o, const QRectF& canvas) {
    align(o, canvas, false, Edge::Low);
}

void ObjectAlignmentController::alignVerticalMiddle(const Objects& o, const QRectF& canvas) {
    align(o, canvas, false, Edge::Middle);
}

void ObjectAlignmentController::alignVerticalTop(const Objects& o, const QRectF& canvas) {
    align(o, canvas, false, Edge::High);
}

void ObjectAlignmentController::alignHorizontalEvenly(const Objects& o, const QRectF& canvas) {
    distribute(o, canvas, true);
}

void ObjectAlignmentController::alignVerticalEvenly(const Objects& o, const QRectF& canvas) {
    distribute(o, canvas, false);
}
