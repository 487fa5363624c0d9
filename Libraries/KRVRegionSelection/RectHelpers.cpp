/*
 * Does the geometry of a region selection: flipping between y-up and top-left coordinates,
 * building rectangles from an anchor and the pointer, keeping them on a screen and placing the HUD
 * beside them. Rectangles are y-up, so a QRectF's `top()` is the lower edge and `bottom()` the
 * upper one. Handles and drag directions share one numbering, a three by three grid from 0 at the
 * lower left to 8 at the upper right, with 1 and 7 as the horizontal edges and 3 and 5 as the
 * vertical ones. The functions keep no state; the screen list is handed in by the caller.
 */
#include "Libraries/KRVRegionSelection/RectHelpers.h"

#include "Libraries/KRVRegionSelection/ScreenLookup.h"

#include <cmath>

namespace {

// Flips use the first screen's height whichever screen the rectangle lies on, cut to whole points:
// 1080.5 gives 1080. Without screens the height is 0.
qreal truncatedFirstHeight(const RectHelpers::ScreenList& screens) {
    return screens.isEmpty() ? 0 : std::trunc(screens.constFirst().frame.height());
}

bool isEmptyRect(const QRectF& r) {
    return r.isNull() || r.width() <= 0 || r.height() <= 0;
}

// The frame of the screen that wholly holds the rectangle, the zero rectangle when none does.
QRectF holdingFrame(const QRectF& capture, const RectHelpers::ScreenList& screens) {
    // The zero rectangle makes the fit tests below measure from the global origin, so their
    // answers mean something only for a capture that lies wholly on one screen.
    const auto screen = ScreenLookup::screenContainingRect(capture, false, screens);
    return screen ? screen->frame : QRectF(0, 0, 0, 0);
}

} // namespace

QRectF RectHelpers::flippedRect(const QRectF& rect, const ScreenList& screens) {
    return Platform::Screens::flip(rect, truncatedFirstHeight(screens));
}

QPointF RectHelpers::flippedPoint(const QPointF& point, const ScreenList& screens) {
    return Platform::Screens::flip(point, truncatedFirstHeight(screens));
}

QList<QRectF> RectHelpers::rectsCorrectedForView(const QList<QRectF>& rects,
                                                 const QPointF& windowOrigin) {
    QList<QRectF> moved;
    // Global to window coordinates: with the window at (1920, 0), a rectangle at x 2000 lands at x
    // 80.
    for (const QRectF& rect : rects)
        moved << rect.translated(-windowOrigin);
    return moved;
}

// Empty inputs are sorted out first because `united` ignores only rectangles whose width and
// height are both zero; one with no width but some height would still stretch the result to its
// position.
QRectF RectHelpers::smartUnionRect(const QRectF& a, const QRectF& b) {
    if (isEmptyRect(a))
        return b;
    if (isEmptyRect(b))
        return a;
    return a.united(b);
}

qreal RectHelpers::distanceBetweenPt(const QPointF& p, const QPointF& q) {
    return std::hypot(q.x() - p.x(), q.y() - p.y());
}

// Taking the minimum and the absolute difference makes dragging in any direction give a rectangle
// of non-negative size.
QRectF RectHelpers::createUnalteredRectWithAnchorPt(const QPointF& a, const QPointF& p,
                                                    bool videoMode) {
    qreal x = std::min(a.x(), p.x());
    qreal w = std::abs(p.x() - a.x());
    qreal y = std::min(a.y(), p.y());
    qreal h = std::abs(p.y() - a.y());
    if (videoMode) {
        constexpr qreal kMinimum = 16;
        if (w < kMinimum) {
            w = kMinimum;
            // The minimum grows towards the pointer's side, so the anchor stays on an edge. Anchor
            // x 100 and pointer x 95 give a width of 5, which becomes 16 starting at x 84. A
            // pointer level with the anchor grows to the right, or upwards for the height.
            x = a.x() <= p.x() ? a.x() : a.x() - kMinimum;
        }
        if (h < kMinimum) {
            h = kMinimum;
            y = a.y() <= p.y() ? a.y() : a.y() - kMinimum;
        }
    }
    return QRectF(x, y, w, h);
}

QRectF RectHelpers::createRectWithAnchorPt(const QPointF& a, const QPointF& p, bool videoMode,
                                           const ScreenList& screens) {
    return ScreenLookup::rectPinnedToInitialScreen(createUnalteredRectWithAnchorPt(a, p, videoMode),
                                                   a, screens);
}

// `r` is width divided by height and must not be zero. One drag distance is kept and the other
// derived from it: with `r` 2, a drag of (100, 30) keeps the width, as 100 exceeds 60, and becomes
// (100, 50), while (50, 40) keeps the height and becomes (80, 40).
QRectF RectHelpers::createRectWithAspectRatio(qreal r, const QPointF& a, const QPointF& m,
                                              bool maintainHeight, bool maintainWidth,
                                              int dragDirection, bool videoMode,
                                              const ScreenList& screens) {
    qreal dx = m.x() - a.x();
    qreal dy = m.y() - a.y();
    // The derived distance takes the sign of the pointer's own direction, so the rectangle stays
    // on the pointer's side of the anchor. Zero counts as right and up.
    const qreal sx = dx >= 0 ? 1 : -1;
    const qreal sy = dy >= 0 ? 1 : -1;
    const QRectF S = ScreenLookup::screenRectForPoint(a, screens);
    if (maintainHeight)
        dx = sx * std::abs(dy) * r;
    else if (maintainWidth)
        dy = sy * std::abs(dx) / r;
    else if (std::abs(dx) > std::abs(dy) * r)
        dy = sy * std::abs(dx) / r;
    else
        dx = sx * std::abs(dy) * r;
    QRectF f;
    // When an edge is dragged the rectangle is centred on the anchor along that edge, so the point
    // passed on is only half the derived length away in that direction. Corners pass the full
    // distance both ways.
    if (dragDirection == 1 || dragDirection == 7)
        f = ScreenLookup::rectThatFitsScreenForHorizontalSide(
            S, a, QPointF(a.x() + dx / 2, a.y() + dy), r);
    else if (dragDirection == 3 || dragDirection == 5)
        f = ScreenLookup::rectThatFitsScreenForVerticalSide(S, a,
                                                            QPointF(a.x() + dx, a.y() + dy / 2), r);
    else
        f = ScreenLookup::rectThatFitsScreen(S, a, QPointF(a.x() + dx, a.y() + dy), r);
    // The fitted rectangle goes through the common path once more with its own origin as the
    // anchor, which applies the video minimum (growing right and up) and the pinning to a screen.
    const QPointF origin(f.x(), f.y());
    return createRectWithAnchorPt(origin, origin + QPointF(f.width(), f.height()), videoMode,
                                  screens);
}

// Gives a selection of a typed or preset size in place of the dragged one; `u` only decides the
// direction from `d`. With `d` (500, 500), `u` (400, 600) and a size of 200 by 100 the quadrant is
// 6, and the result is (300, 500, 200, 100).
QRectF RectHelpers::selectionRectWithNewSize(const QSizeF& size, const QPointF& d, const QPointF& u,
                                             bool videoMode, const ScreenList& screens) {
    const qreal W = size.width();
    const qreal H = size.height();
    int quadrant = ControlPointHelpers::aspectQuadrantForAnchorPt(d, u);
    if (quadrant == -1)
        quadrant = 8; // a single click: grow up and to the right, not towards the origin
    QPointF p;
    switch (quadrant) {
    case 0:
        p = QPointF(d.x() - W, d.y() - H);
        break;
    case 2:
        p = QPointF(d.x() + W, d.y() - H);
        break;
    case 6:
        p = QPointF(d.x() - W, d.y() + H);
        break;
    default:
        p = QPointF(d.x() + W, d.y() + H);
        break;
    }
    QRectF r = createUnalteredRectWithAnchorPt(d, p, videoMode);
    if (ScreenLookup::screenContainingRect(r, false, screens))
        return r;
    // When the start point is on no screen there is nothing to push against, and the rectangle is
    // returned where it is.
    const auto screen = ScreenLookup::screenContainingPoint(d, false, screens);
    if (!screen)
        return r;
    // From here the rectangle is moved, not cropped, and against the visible frame instead of the
    // full one.
    const QRectF V = screen->visibleFrame;
    const auto corner = [&](qreal x, qreal y) {
        return createUnalteredRectWithAnchorPt(QPointF(x, y), QPointF(x + W, y + H), videoMode);
    };
    // Vertical overflow is tested first and each branch then looks at both sides. In a visible
    // frame of (0, 0, 1000, 800), a 200 by 100 rectangle at (900, 750) crosses the top and the
    // right, so it moves to (800, 700).
    if (r.bottom() > V.bottom()) { // the top edge in y-up terms
        if (r.right() > V.right())
            return corner(V.right() - W, V.bottom() - H);
        if (r.left() < V.left())
            return corner(V.left(), V.bottom() - H);
        r.moveTop(V.bottom() - H);
    } else if (r.top() < V.top()) {
        if (r.right() > V.right())
            return corner(V.right() - W, V.top());
        if (r.left() < V.left())
            return corner(V.left(), V.top());
        r.moveTop(V.top());
    } else if (r.left() < V.left()) {
        r.moveLeft(V.left());
    } else if (r.right() > V.right()) {
        r.moveLeft(V.right() - W);
    }
    return r;
}

// A rectangle touching one window is cropped to it. One touching several is cropped to the
// bounding box of all windows, including those it does not touch, so it can span the border
// between screens. One touching none comes back unchanged.
QRectF RectHelpers::constrainOffsetRect(const QRectF& rect, const QList<QRectF>& windowFrames) {
    QRectF all;
    QRectF only;
    int touched = 0;
    for (const QRectF& frame : windowFrames) {
        all = all.isNull() ? frame : all.united(frame);
        if (frame.intersects(rect)) {
            ++touched;
            only = frame;
        }
    }
    if (touched == 1)
        return rect.intersected(only);
    if (touched > 1)
        return rect.intersected(all);
    return rect;
}

bool RectHelpers::canVerticallyFitBelowSelection(const QRectF& c, const QSizeF& hud,
                                                 const QSizeF& offset, const ScreenList& screens) {
    const QRectF S = holdingFrame(c, screens);
    // In y-up terms the room below is the distance between the two lower edges: a selection at y
    // 120 on a screen at y 0 has room for a HUD 80 tall with an offset of 30, as 120 is at least
    // 110.
    return c.y() - S.y() >= hud.height() + offset.height();
}

bool RectHelpers::canVerticallFitAboveSelection(const QRectF& c, const QSizeF& hud,
                                                const QSizeF& offset, const ScreenList& screens) {
    const QRectF S = holdingFrame(c, screens);
    return (S.y() + S.height()) - (c.y() + c.height()) >= hud.height() + offset.height();
}

bool RectHelpers::canVerticallyFitLeftEdge(const QRectF& c, const QSizeF& hud, const QSizeF& offset,
                                           const ScreenList& screens) {
    const QRectF S = holdingFrame(c, screens);
    // The room compared here is horizontal, from the screen's left edge to the selection's,
    // against the HUD's width.
    return c.x() - S.x() >= hud.width() + offset.width();
}

bool RectHelpers::canVerticallyFitRightEdge(const QRectF& c, const QSizeF& hud,
                                            const QSizeF& offset, const ScreenList& screens) {
    const QRectF S = holdingFrame(c, screens);
    return (S.x() + S.width()) - (c.x() + c.width()) >= hud.width() + offset.width();
}

// Shifts sideways only and never changes y or the size. On a screen from 0 to 1000, a 100 wide
// rectangle at x -30 moves to 0 and one at x 950 moves to 900.
QRectF RectHelpers::forceRect(const QRectF& r, const QRectF& S) {
    QRectF moved = r;
    if (r.x() < S.x())
        moved.moveLeft(S.x());
    else if (r.x() + r.width() > S.x() + S.width())
        moved.moveLeft(S.x() + S.width() - r.width());
    return moved;
}

QRectF RectHelpers::generateHUDRectAroundCaptureRect(const QRectF& c, const QSizeF& hud,
                                                     const QSizeF& offset,
                                                     const ScreenList& screens) {
    const qreal w = hud.width();
    const qreal h = hud.height();
    constexpr qreal kGap = 20;
    // The places are tried in order: below, above, right, left. For a selection of (400, 300, 200,
    // 100) and a HUD of 100 by 50, the place below is (450, 230): centred, with a gap of 20.
    if (const auto screen = ScreenLookup::screenContainingRect(c, false, screens)) {
        if (canVerticallyFitBelowSelection(c, hud, offset, screens))
            return forceRect(QRectF(c.x() + c.width() / 2 - w / 2, c.y() - h - kGap, w, h),
                             screen->frame);
        if (canVerticallFitAboveSelection(c, hud, offset, screens))
            return forceRect(
                QRectF(c.x() + c.width() - c.width() / 2 - w / 2, c.y() + c.height() + kGap, w, h),
                screen->frame);
        // Beside the selection the HUD touches its edge and lines up with its bottom. No sideways
        // shift is needed, since the test has just confirmed the width fits.
        if (canVerticallyFitRightEdge(c, hud, offset, screens))
            return QRectF(c.x() + c.width(), c.y(), w, h);
        if (canVerticallyFitLeftEdge(c, hud, offset, screens))
            return QRectF(c.x() - w, c.y(), w, h);
    }
    // With no room around it, or a selection that is not wholly on one screen, the HUD goes over
    // the selection itself, centred and resting on its lower edge.
    return QRectF(c.x() + c.width() - c.width() / 2 - w / 2, c.y(), w, h);
}

// Pointers exactly on an axis are assigned as well: straight up gives 6, straight right 2, and
// straight left or straight down 0. Only a pointer on the anchor itself gives -1.
int ControlPointHelpers::aspectQuadrantForAnchorPt(const QPointF& a, const QPointF& m) {
    if (m.x() > a.x() && m.y() > a.y())
        return 8;
    if (m.x() <= a.x() && m.y() > a.y())
        return 6;
    if ((m.x() < a.x() && m.y() <= a.y()) || (m.x() <= a.x() && m.y() < a.y()))
        return 0;
    if (m.x() > a.x() && m.y() <= a.y())
        return 2;
    return -1;
}

namespace {
bool isHorizontalEdge(int i) {
    return i == 1 || i == 7;
}
bool isVerticalEdge(int i) {
    return i == 3 || i == 5;
}
float single(qreal v) {
    return static_cast<float>(v);
}
} // namespace

// Finds the point across the rectangle from the anchor. For (100, 100, 200, 100), an edge drag
// anchored at (200, 100) gives (200, 200), and a corner anchor at (100, 100) gives (300, 200).
QPointF ControlPointHelpers::controlPointForRect(const QRectF& r, const QPointF& a, int i) {
    const qreal x = r.x(), y = r.y(), maxX = r.x() + r.width(), maxY = r.y() + r.height();
    // The anchor's position, not the handle number, decides which edge is opposite. Less than one
    // point away from the lower edge still counts as being on it.
    if (isHorizontalEdge(i))
        return std::trunc(a.y() - y) == 0 ? QPointF(a.x(), maxY) : QPointF(a.x(), y);
    if (isVerticalEdge(i))
        return std::trunc(a.x() - x) == 0 ? QPointF(maxX, a.y()) : QPointF(x, a.y());
    // Corner anchors are compared exactly. One that lies on none of the four edge lines has no
    // opposite corner, and the zero point is returned.
    if (a.x() != x && a.x() != maxX && a.y() != y && a.y() != maxY)
        return QPointF(0, 0);
    return QPointF(a.x() == maxX ? x : maxX, a.y() == maxY ? y : maxY);
}

QPointF ControlPointHelpers::controlPointForAnchorPt(const QPointF& a, const QPointF& m,
                                                     const QSizeF& size, int i) {
    // A pointer level with the anchor counts as right of it and above it.
    const bool left = single(m.x() - a.x()) < 0;
    const bool below = single(m.y() - a.y()) < 0;
    const qreal w = size.width(), h = size.height();
    // The anchor sits in the middle of its edge, so half the size is taken off along that edge.
    // Anchor (200, 100), size 200 by 100 and a pointer above give (100, 200), a corner of the
    // rectangle.
    if (isHorizontalEdge(i))
        return QPointF(a.x() - w / 2, below ? a.y() - h : a.y() + h);
    if (isVerticalEdge(i))
        return QPointF(left ? a.x() - w : a.x() + w, a.y() - h / 2);
    return QPointF(left ? a.x() - w : a.x() + w, below ? a.y() - h : a.y() + h);
}

// Doubles the distance from the anchor along a dragged edge, turning the half length used for
// edges into the full one: for a horizontal edge, control x 260 and anchor x 200 give 320. Corner
// handles need no change.
QPointF ControlPointHelpers::cornerPointForControlPoint(const QPointF& c, const QPointF& a, int i) {
    if (isHorizontalEdge(i))
        return QPointF(c.x() + single(c.x() - a.x()), c.y());
    if (isVerticalEdge(i))
        return QPointF(c.x(), c.y() + single(c.y() - a.y()));
    return c;
}

// Resizes while holding the corner opposite to the drag. For (100, 100, 50, 50), a new size of 80
// by 40 and quadrant 0, the upper right corner stays at (150, 150) and the result is (70, 110, 80,
// 40). Any value that is not a corner, -1 included, gives a grid at the origin.
QRectF ControlPointHelpers::calculateAspectGridForSelectionRect(const QRectF& r, const QSizeF& size,
                                                                int q) {
    const qreal w = size.width(), h = size.height();
    const qreal maxX = r.x() + r.width(), maxY = r.y() + r.height();
    switch (q) {
    case 0:
        return QRectF(maxX - w, maxY - h, w, h);
    case 2:
        return QRectF(r.x(), maxY - h, w, h);
    case 6:
        return QRectF(maxX - w, r.y(), w, h);
    case 8:
        return QRectF(r.x(), r.y(), w, h);
    default:
        return QRectF(0, 0, w, h);
    }
}

// For edges only the distance across the edge counts, so sliding along it never unsnaps. With a
// horizontal edge at y 200, a pointer at y 181 still holds and one at y 180 lets go.
bool ControlPointHelpers::shouldUnsnapFromControlPoint(const QPointF& c, const QPointF& m, int i) {
    qreal distance;
    if (isHorizontalEdge(i))
        distance = std::abs(c.y() - m.y());
    else if (isVerticalEdge(i))
        distance = std::abs(c.x() - m.x());
    else
        distance = RectHelpers::distanceBetweenPt(m, c);
    return distance >= 20;
}

// The answer follows the pointer's side of the anchor, so dragging an edge past the anchor swaps 7
// with 1 or 5 with 3. A pointer level with the anchor gives the lower number, and corner handles
// give -1.
int ControlPointHelpers::currentEdgeCursorRectWhileDraggingAtPoint(const QPointF& p,
                                                                   const QPointF& a, int i) {
    if (isHorizontalEdge(i))
        return p.y() - a.y() > 0 ? 7 : 1;
    if (isVerticalEdge(i))
        return p.x() - a.x() > 0 ? 5 : 3;
    return -1;
}
