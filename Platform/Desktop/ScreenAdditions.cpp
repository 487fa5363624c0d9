#include "Platform/Desktop/ScreenAdditions.h"

namespace {

bool holds(const QRectF& frame, const QPointF& point) {
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

bool holds(const QRectF& outer, const QRectF& inner) {
    return inner.width() > 0 && inner.height() > 0 && inner.left() >= outer.left() &&
           inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

} // namespace

// QRectF's top() is the minimum y, which in the y-up coordinates is the bottom edge.
std::optional<Platform::ScreenInfo> ScreenAdditions::screenForPoint(const QPointF& point) {
    return screenForPoint(point, Platform::Screens::all());
}

std::optional<Platform::ScreenInfo>
ScreenAdditions::screenForPoint(const QPointF& point, const QList<Platform::ScreenInfo>& screens) {
    for (const Platform::ScreenInfo& screen : screens) {
        const QRectF taller = screen.frame.adjusted(0, 0, 0, 1);
        if (holds(taller, point))
            return screen;
    }
    return std::nullopt;
}

std::optional<Platform::ScreenInfo> ScreenAdditions::screenForDisplayID(quint32 id) {
    return screenForDisplayID(id, Platform::Screens::all());
}

std::optional<Platform::ScreenInfo>
ScreenAdditions::screenForDisplayID(quint32 id, const QList<Platform::ScreenInfo>& screens) {
    for (const Platform::ScreenInfo& screen : screens) {
        if (screen.id == id)
            return screen;
    }
    return std::nullopt;
}

std::optional<Platform::ScreenInfo>
ScreenAdditions::screenWithMostOf(const QRectF& rect, const QList<Platform::ScreenInfo>& screens) {
    std::optional<Platform::ScreenInfo> best;
    double bestArea = 0;
    for (const Platform::ScreenInfo& screen : screens) {
        const QRectF part = screen.frame.intersected(rect);
        const double area = part.isValid() ? part.width() * part.height() : 0;
        if (area > 0 && area >= bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

std::optional<Platform::ScreenInfo> ScreenAdditions::screenContainingRect(const QRectF& rect,
                                                                          bool usingVisibleFrame) {
    return screenContainingRect(rect, usingVisibleFrame, Platform::Screens::all());
}

std::optional<Platform::ScreenInfo>
ScreenAdditions::screenContainingRect(const QRectF& rect, bool usingVisibleFrame,
                                      const QList<Platform::ScreenInfo>& screens) {
    for (const Platform::ScreenInfo& screen : screens) {
        if (holds(usingVisibleFrame ? screen.visibleFrame : screen.frame, rect))
            return screen;
    }
    return std::nullopt;
}
