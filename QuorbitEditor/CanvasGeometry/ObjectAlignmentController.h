#pragma once

#include <QList>
#include <QRectF>

#include <memory>

class ResizableKnobControl;

// Lines up canvas objects and spreads them evenly, measured by their rotated bounding boxes
// and moved with moveBy (so the document records each move for undo). Several objects are
// aligned to the box around all of them, a single object to the canvas. The canvas passes
// its canvas rectangle (the zero rect without a document). Stateless; main thread.
class ObjectAlignmentController {
public:
    using Objects = QList<std::shared_ptr<ResizableKnobControl>>;

    ObjectAlignmentController() = delete;

    static void alignHorizontalLeft(const Objects& objects, const QRectF& canvasRect);
    static void alignHorizontalCenter(const Objects& objects, const QRectF& canvasRect);
    static void alignHorizontalRight(const Objects& objects, const QRectF& canvasRect);
    static void alignVerticalBottom(const Objects& objects, const QRectF& canvasRect);
    static void alignVerticalMiddle(const Objects& objects, const QRectF& canvasRect);
    static void alignVerticalTop(const Objects& objects, const QRectF& canvasRect);
    // From 0 across the canvas width (height) with equal gaps, in the order of the left
    // (bottom) edges; the gaps are negative when the objects are wider than the canvas.
    static void alignHorizontalEvenly(const Objects& objects, const QRectF& canvasRect);
    static void alignVerticalEvenly(const Objects& objects, const QRectF& canvasRect);

    // The canvas for a single object, else the union of the rotated bounding boxes.
    static QRectF rotatedBoundingBoxOfObjects(const Objects& objects, const QRectF& canvasRect);
};
