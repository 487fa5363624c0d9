/*
 * Answers geometric questions over a list of screens: which of them holds a point or a rectangle,
 * and how a selection is clipped, shifted or shortened to stay on one. Where several screens
 * match, the order of the list decides. Rectangles are y-up, so QRectF's top() is the lower edge
 * here and bottom() the upper one. The two side-drag fitters run the corner fitter once for each
 * half of the selection and then mirror the smaller half.
 */
#include "Libraries/KRVRegionSelection/ScreenLookup.h"

#include "Platform/Core/Log.h"
#include "Platform/Desktop/ScreenAdditions.h"

#include <cmath>

namespace {

// Lower and left edges inside, upper and right edges outside.
bool holdsHalfOpen(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Counts all four edges as inside, so an anchor on the edge shared by two screens is held by both;
// rectPinnedToInitialScreen depends on that.
bool holdsClosed(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// Rectangles that merely touch along an edge, or that have no width or height, do not overlap.
bool overlapsWithArea(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0 && i.height() > 0;
}

QRectF frameOf(const ScreenLookup::Screen& screen, bool visible) {
    return visible ? screen.visibleFrame : screen.frame;
}

} // namespace

std::optional<ScreenLookup::Screen> ScreenLookup::screenContainingPoint(const QPointF& point,
                                                                        bool usingVisibleFrame,
                                                                        const ScreenList& screens) {
    // The half-point margin makes neighbouring screens overlap by one point, where the earlier in
    // the list wins: a frame ending at x = 1920 still takes x = 1920.4.
    for (const Screen& screen : screens)
        if (holdsHalfOpen(frameOf(screen, usingVisibleFrame).adjusted(-0.5, -0.5, 0.5, 0.5), point))
            return screen;
    return std::nullopt;
}

std::optional<ScreenLookup::Screen> ScreenLookup::screenForPoint(const QPointF& point,
                                                                 const ScreenList& screens) {
    return ScreenAdditions::screenForPoint(point, screens);
}

std::optional<quint64> ScreenLookup::screenIDForPt(const QPointF& point,
                                                   const ScreenList& screens) {
    // Only the upper edge moves: on a frame from y = 0 to 1080, a point at y = 1080 is still found
    // and one at 1081 is not.
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (holdsHalfOpen(screens[i].frame.adjusted(0, 0, 0, 1), point))
            return quint64(i);
    return std::nullopt;
}

QRectF ScreenLookup::screenRectForPoint(const QPointF& point, const ScreenList& screens) {
    // A whole point of margin on each side; a point beyond it gets an empty rectangle, which the
    // caller has to test for.
    for (const Screen& screen : screens)
        if (holdsHalfOpen(screen.frame.adjusted(-1, -1, 1, 1), point))
            return screen.frame;
    return QRectF(0, 0, 0, 0);
}

std::optional<ScreenLookup::Screen> ScreenLookup::screenContainingRect(const QRectF& rect,
                                                                       bool usingVisibleFrame,
                                                                       const ScreenList& screens) {
    return ScreenAdditions::screenContainingRect(rect, usingVisibleFrame, screens);
}

ScreenLookup::ScreenList ScreenLookup::screensIntersectingRect(const QRectF& rect,
                                                               bool usingVisibleFrame,
                                                               const ScreenList& screens) {
    ScreenList list;
    for (const Screen& screen : screens)
        if (overlapsWithArea(frameOf(screen, usingVisibleFrame), rect))
            list << screen;
    return list;
}

bool ScreenLookup::screensContainRect(const QRectF& rect, const ScreenList& screens) {
    for (const Screen& screen : screens)
        if (screenContainsRect(screen, rect))
            return true;
    return false;
}

std::optional<ScreenLookup::Screen>
ScreenLookup::screenNotContainingRect(const QRectF& rect, const ScreenList& screens) {
    // Walks from the end of the list, so of several screens that do not contain the rectangle the
    // last one is returned.
    for (qsizetype i = screens.size(); i-- > 0;)
        if (!screenContainsRect(screens[i], rect))
            return screens[i];
    return std::nullopt;
}

bool ScreenLookup::selectionSpansDisplays(const QRectF& rect, const ScreenList& screens) {
    return screensIntersectingRect(rect, false, screens).size() > 1;
}

// The rectangle is inside when clipping to the frame leaves it unchanged. The intersection comes
// back with positive sizes, so a rectangle with a negative width or height does not compare equal
// and has to be normalized first.
bool ScreenLookup::screenContainsRect(const Screen& screen, const QRectF& rect) {
    return screen.frame.intersected(rect) == rect;
}

qreal ScreenLookup::scaleFactor(const Screen& screen) {
    return screen.backingScale > 0 ? screen.backingScale : 1;
}

// The origin is scaled along with the size: at scale 2, (10, 20, 100, 50) becomes (20, 40, 200,
// 100).
QRectF ScreenLookup::convertRectToBacking(const Screen& screen, const QRectF& rect) {
    const qreal s = scaleFactor(screen);
    return QRectF(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s);
}

QRectF ScreenLookup::rectPinnedToInitialScreen(const QRectF& rect, const QPointF& anchor,
                                               const ScreenList& screens) {
    for (const Screen& screen : screens) {
        if (!holdsClosed(screen.frame, anchor))
            continue;
        const QRectF i = screen.frame.intersected(rect);
        // An anchor at x = 1920 between two screens is held by both, but a rectangle drawn to the
        // right of it meets the left screen in nothing; skipping that empty result lets the right
        // screen do the clipping.
        if (i.width() != 0 || i.height() != 0)
            return i;
    }
    return rect;
}

QRectF ScreenLookup::rectPinnedToInitialScreenKeepsBounds(const QRectF& rect, const QPointF& p,
                                                          const ScreenList& screens) {
    for (const Screen& screen : screens) {
        if (!holdsHalfOpen(screen.frame, p))
            continue;
        const QRectF i = rect.intersected(screen.frame);
        // Taking the clipped origin with the full size pushes a rectangle that sticks out at the
        // left or below back inside: x = -30 becomes 0.
        const QRectF candidate(i.x(), i.y(), rect.width(), rect.height());
        // Sticking out at the right or above onto another screen is undone by moving back by the
        // part cut off: x = 1900 and width 100 on a frame ending at 1920 keeps 20, so x becomes
        // 1820.
        if (selectionSpansDisplays(candidate, screens))
            return QRectF(rect.x() - (rect.width() - i.width()),
                          rect.y() - (rect.height() - i.height()), rect.width(), rect.height());
        return candidate;
    }
    return rect;
}

// k is width over height. The size between the two points is expected to have that ratio already,
// since it is recomputed only when a side has to be shortened.
QRectF ScreenLookup::rectThatFitsScreen(const QRectF& S, const QPointF& a, const QPointF& d,
                                        qreal k) {
    const QRectF grown = S.adjusted(-1, -1, 1, 1);
    QPointF o;
    QPointF q;
    // The result grows from the first corner that lies on the screen, give or take a point: the
    // anchor if possible, then the drag point, then the two mixed corners. q is the corner
    // opposite to it.
    if (holdsHalfOpen(grown, a)) {
        o = a;
        q = d;
    } else if (holdsHalfOpen(grown, d)) {
        o = d;
        q = a;
    } else if (holdsHalfOpen(grown, QPointF(a.x(), d.y()))) {
        o = QPointF(a.x(), d.y());
        q = QPointF(d.x(), a.y());
    } else if (holdsHalfOpen(grown, QPointF(d.x(), a.y()))) {
        o = QPointF(d.x(), a.y());
        q = QPointF(a.x(), d.y());
    } else {
        Platform::log(QStringLiteral("Why you pass rect outside of screen fool!!"));
        return S;
    }
    qreal w = q.x() - o.x();
    qreal h = q.y() - o.y();
    // Room from o to each edge, signed like w and h, so down and left are normally negative.
    const qreal up = S.y() + S.height() - o.y();
    const qreal down = S.y() - o.y();
    const qreal right = S.x() + S.width() - o.x();
    const qreal left = S.x() - o.x();
    const qreal upW = up * k;
    const qreal downW = down * k;
    if (w >= 0 && h >= 0) {
        // upW is the width reached when the height fills the room above. If that is at least the
        // room to the right, the right edge binds first. From (1000, 500) to (2600, 1300) on 1920
        // x 1080 with k = 2, upW is 1160 and right is 920, so 1600 x 800 becomes 920 x 460. The
        // other branches do the same with the signs of their direction.
        if (upW >= right) {
            if (w > right) {
                w = right;
                h = right / k;
            }
        } else if (h > up) {
            h = up;
            w = upW;
        }
    } else if (w >= 0 && h < 0) {
        if (-downW >= right) {
            if (w > right) {
                w = right;
                h = -right / k;
            }
        } else if (h < down) {
            h = down;
            w = -downW;
        }
    } else if (w < 0 && h >= 0) {
        if (left >= -upW) {
            if (w < left) {
                w = left;
                h = -left / k;
            }
        } else if (h > up) {
            h = up;
            w = -upW;
        }
    } else {
        if (left >= downW) {
            if (w < left) {
                w = left;
                h = left / k;
            }
        } else if (h < down) {
            h = down;
            w = downW;
        }
    }
    return QRectF(o.x(), o.y(), w, h);
}

// The anchor's x is the middle of the selection, so the corner is mirrored across it and each half
// is fitted with half the ratio.
QRectF ScreenLookup::rectThatFitsScreenForHorizontalSide(const QRectF& S, const QPointF& a,
                                                         const QPointF& c, qreal k) {
    const qreal D = 2 * std::abs(a.x() - c.x());
    const qreal rightX = c.x() > a.x() ? c.x() : c.x() + D;
    const qreal leftX = c.x() > a.x() ? c.x() - D : c.x();
    const QRectF r1 = rectThatFitsScreen(S, a, QPointF(rightX, c.y()), k / 2);
    const QRectF r2 = rectThatFitsScreen(S, a, QPointF(leftX, c.y()), k / 2);
    // The narrower half sets both, which keeps the selection centred. With a = (1800, 200), c =
    // (2000, 400) and k = 2 on 1920 x 1080, the right half shrinks to 120, giving x = 1920, width
    // -240 and height 120.
    if (std::abs(r2.width()) > std::abs(r1.width()))
        return QRectF(r1.x() + std::abs(r1.width()), r1.y(), -2 * std::abs(r1.width()),
                      r1.height());
    return QRectF(r2.x() - std::abs(r2.width()), r2.y(), 2 * std::abs(r2.width()), r2.height());
}

// The same with the anchor's y as the middle: half the height at full width doubles the ratio.
QRectF ScreenLookup::rectThatFitsScreenForVerticalSide(const QRectF& S, const QPointF& a,
                                                       const QPointF& c, qreal k) {
    const qreal D = 2 * std::abs(a.y() - c.y());
    const qreal upperY = c.y() > a.y() ? c.y() : c.y() + D;
    const qreal lowerY = c.y() > a.y() ? c.y() - D : c.y();
    const QRectF r1 = rectThatFitsScreen(S, a, QPointF(c.x(), upperY), 2 * k);
    const QRectF r2 = rectThatFitsScreen(S, a, QPointF(c.x(), lowerY), 2 * k);
    if (std::abs(r2.height()) > std::abs(r1.height()))
        return QRectF(r1.x(), r1.y() + std::abs(r1.height()), r1.width(),
                      -2 * std::abs(r1.height()));
    return QRectF(r2.x(), r2.y() - std::abs(r2.height()), r2.width(), 2 * std::abs(r2.height()));
}
