#pragma once

#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// The screens as the capture code asks for them, in the y-up global coordinates. Each search
// takes the screen list (the current screens unless given) and answers the first match in
// the platform's screen order. Main thread.
class ScreenAdditions {
public:
    ScreenAdditions() = delete;

    static double width(const Platform::ScreenInfo& screen) { return screen.frame.width(); }
    static double height(const Platform::ScreenInfo& screen) { return screen.frame.height(); }
    static QPointF origin(const Platform::ScreenInfo& screen) { return screen.frame.topLeft(); }
    static quint32 displayID(const Platform::ScreenInfo& screen) { return screen.id; }

    // The first screen whose frame, one point taller, holds the point (minimum edges inside,
    // maximum edges outside), so a point on a screen's top edge belongs to it.
    static std::optional<Platform::ScreenInfo> screenForPoint(const QPointF& point);
    static std::optional<Platform::ScreenInfo>
    screenForPoint(const QPointF& point, const QList<Platform::ScreenInfo>& screens);
    static std::optional<Platform::ScreenInfo> screenForDisplayID(quint32 id);
    static std::optional<Platform::ScreenInfo>
    screenForDisplayID(quint32 id, const QList<Platform::ScreenInfo>& screens);
    // The screen whose frame covers the most of the rectangle (the last of equals); none
    // when no screen covers any of it.
    static std::optional<Platform::ScreenInfo>
    screenWithMostOf(const QRectF& rect, const QList<Platform::ScreenInfo>& screens);
    // The first screen whose frame (or visible frame) wholly holds the rectangle; a
    // rectangle without area is held by none.
    static std::optional<Platform::ScreenInfo> screenContainingRect(const QRectF& rect,
                                                                    bool usingVisibleFrame = false);
    static std::optional<Platform::ScreenInfo>
    screenContainingRect(const QRectF& rect, bool usingVisibleFrame,
                         const QList<Platform::ScreenInfo>& screens);
};
