/*
 * Computes window frames and docking sides from plain rectangles and keeps no state, so each
 * result depends only on the arguments. With y growing upward, a QRectF's y() is its lower edge
 * here, and moveTop() sets that lower edge. validate() builds its fallback from defaultLocation()
 * and orientationForPoint(); the drag, release and resize functions work on the one visible frame
 * they are given.
 */
#include "VistrelCapHelper/CaptureUI/CaptureLauncherGeometry.h"

#include <algorithm>
#include <cmath>

namespace CaptureLauncherGeometry {

namespace {
// Drops the fraction, so edges at 1439.2 and 1439.7 count as equal in validate().
qint64 whole(double value) {
    return qint64(std::trunc(value));
}
} // namespace

// With both right edges at 1440 and the visible top at 877, the place is x = 1440 - 88 = 1352, y =
// 877 - 225 = 652.
QPointF defaultLocation(const Screen& first) {
    const QRectF& vf = first.visibleFrame;
    const double x = vf.x() + vf.width() == first.frame.x() + first.frame.width()
                         ? vf.x() + vf.width() - kDockedWidth
                         : vf.x();
    return {x, vf.y() + vf.height() - kTopOffset};
}

// The exact comparison holds because defaultLocation() returns visibleFrame.x() itself when it
// picks the left edge.
Orientation orientationForPoint(const QPointF& point, const Screen& first) {
    return point.x() == first.visibleFrame.x() ? Left : Right;
}

Validated validate(const QRectF& frame, Orientation orientation, const QList<Screen>& screens) {
    const Screen* holder = nullptr;
    for (const Screen& screen : screens)
        if (screen.frame.contains(frame)) {
            holder = &screen;
            break;
        }
    Validated result{frame, orientation, false, false};
    if (!holder) {
        // An empty list gives a zero-sized screen here instead of failing.
        const Screen first = screens.value(0);
        const QPointF place = defaultLocation(first);
        result.frame = QRectF(place, frame.size());
        result.orientation = orientationForPoint(place, first);
        // The default place is a docked strip's; a folded tab or a strip with its menu open
        // keeps that strip's right edge, so it neither floats off the edge nor hangs past it.
        if (result.orientation != Left)
            result.frame.moveLeft(place.x() + kDockedWidth - frame.width());
        // 225 points below the top leaves a window taller than that partly above the screen:
        // kept inside the visible frame, as docking keeps it.
        const QRectF& vf = first.visibleFrame;
        // For a 240-point strip under a visible top of 877, min(652, 637) gives 637. The outer max
        // lets the lower edge win when the window is taller than the visible frame.
        result.frame.moveTop(
            std::max(vf.y(), std::min(result.frame.y(), vf.y() + vf.height() - frame.height())));
        result.reset = true;
        result.changed = true;
        return result;
    }
    const QRectF& sf = holder->frame;
    const QRectF& vf = holder->visibleFrame;
    const qint64 vfMaxX = whole(vf.x() + vf.width()), sfMaxX = whole(sf.x() + sf.width());
    double x;
    if (orientation == Right && vfMaxX != sfMaxX) {
        result.orientation = Left;
        x = sf.x();
    } else if (orientation == Left && whole(vf.x()) != whole(sf.x())) {
        result.orientation = Right;
        x = sf.x() + sf.width() - frame.width();
    } else if (orientation == Left) {
        x = sf.x();
    } else {
        x = sf.x() + sf.width() - frame.width();
    }
    result.frame.moveLeft(x);
    result.changed = result.frame != frame;
    return result;
}

QRectF frameOnScreen(const QRectF& frame, Orientation orientation, const QRectF& visible,
                     bool docking, double otherCapturesSize) {
    QRectF placed = frame;
    if (orientation == Left) {
        placed.moveLeft(visible.x());
        if (docking)
            placed.setWidth(kDockedWidth + otherCapturesSize);
    } else if (orientation == Right) {
        if (docking)
            placed.setWidth(kDockedWidth + otherCapturesSize);
        placed.moveLeft(visible.x() + visible.width() - kDockedWidth - otherCapturesSize);
    } else {
        placed.setWidth(kFloatingWidth + otherCapturesSize);
    }
    double y = std::max(placed.y(), visible.y());
    // The min comes last, so a frame taller than the visible one lines up at the top and hangs out
    // below, the reverse of validate().
    y = std::min(y, visible.y() + visible.height() - placed.height());
    placed.moveTop(y);
    return QRectF(std::round(placed.x()), std::round(placed.y()), std::round(placed.width()),
                  std::round(placed.height()));
}

Orientation orientationForDrag(const QRectF& frame, const QPointF& pointer, const QRectF& visible,
                               Orientation current) {
    const double mid = visible.x() + 0.5 * visible.width();
    if (pointer.x() < mid && (frame.x() - visible.x()) / visible.width() < kDockingDistance)
        return Left;
    if (pointer.x() < mid)
        return Floating;
    // A floating window is measured 18 points further left, so on a 1440-point width (threshold
    // 14.4) it docks right only once pushed more than 3.6 points past the edge. A docked one stays
    // docked up to a 14.4-point gap, which keeps the side from flickering.
    double x = frame.x();
    if (current == Floating)
        x -= 18;
    // Past the edge counts as near: a window pushed beyond it docks there.
    if ((visible.x() + visible.width() - (x + frame.width())) / visible.width() < kDockingDistance)
        return Right;
    return Floating;
}

// A pointer exactly on the middle counts as right, and Floating is never returned.
Orientation orientationForRelease(const QPointF& pointer, const QRectF& visible) {
    return pointer.x() < visible.x() + visible.width() / 2 ? Left : Right;
}

// Collapsing from 88 to 10 at a right edge of 1440 moves x from 1352 to 1430; a floating frame
// keeps its x.
QRectF resizedFrame(const QRectF& frame, double width, Orientation orientation,
                    const QRectF& visible) {
    QRectF resized = frame;
    resized.setWidth(width);
    if (orientation == Left)
        resized.moveLeft(visible.x());
    else if (orientation == Right)
        resized.moveLeft(visible.x() + visible.width() - width);
    return resized;
}

bool tabHidden(ExpansionState state, Orientation orientation, double width) {
    if (orientation == Floating)
        return true;
    return state == Expanded ? width >= 16 : width > 26;
}

} // namespace CaptureLauncherGeometry
