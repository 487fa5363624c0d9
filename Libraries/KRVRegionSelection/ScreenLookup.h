#pragma once

#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// Which screen holds a point or a rectangle, and keeping a selection on the screen where it
// began. All in y-up global points; each lookup takes the screen list (the current screens
// unless given) and the first match in its order wins.
class ScreenLookup {
public:
    using Screen = Platform::ScreenInfo;
    using ScreenList = QList<Platform::ScreenInfo>;

    static std::optional<Screen>
    screenContainingPoint(const QPointF& point, bool usingVisibleFrame = false,
                          const ScreenList& screens = Platform::Screens::all());
    static std::optional<Screen>
    screenForPoint(const QPointF& point, const ScreenList& screens = Platform::Screens::all());
    // The screen's position in the list, or none for a point on no screen: callers fail with
    // "Could not determine which screen to capture." rather than capture the first screen.
    static std::optional<quint64>
    screenIDForPt(const QPointF& point, const ScreenList& screens = Platform::Screens::all());
    static QRectF screenRectForPoint(const QPointF& point,
                                     const ScreenList& screens = Platform::Screens::all());
    static std::optional<Screen>
    screenContainingRect(const QRectF& rect, bool usingVisibleFrame = false,
                         const ScreenList& screens = Platform::Screens::all());
    static ScreenList screensIntersectingRect(const QRectF& rect, bool usingVisibleFrame = false,
                                              const ScreenList& screens = Platform::Screens::all());
    static bool screensContainRect(const QRectF& rect,
                                   const ScreenList& screens = Platform::Screens::all());
    static std::optional<Screen>
    screenNotContainingRect(const QRectF& rect,
                            const ScreenList& screens = Platform::Screens::all());
    static bool selectionSpansDisplays(const QRectF& rect,
                                       const ScreenList& screens = Platform::Screens::all());

    static bool screenContainsRect(const Screen& screen, const QRectF& rect);
    static qreal scaleFactor(const Screen& screen);
    static QRectF convertRectToBacking(const Screen& screen, const QRectF& rect);

    static QRectF rectPinnedToInitialScreen(const QRectF& rect, const QPointF& anchor,
                                            const ScreenList& screens = Platform::Screens::all());
    static QRectF
    rectPinnedToInitialScreenKeepsBounds(const QRectF& rect, const QPointF& currentScreenLocation,
                                         const ScreenList& screens = Platform::Screens::all());
    // A corner and a signed size (negative widths and heights kept) shortened to stay on
    // the screen frame with the ratio.
    static QRectF rectThatFitsScreen(const QRectF& screenFrame, const QPointF& anchor,
                                     const QPointF& dragPoint, qreal aspectRatio);
    static QRectF rectThatFitsScreenForHorizontalSide(const QRectF& screenFrame,
                                                      const QPointF& anchor, const QPointF& corner,
                                                      qreal aspectRatio);
    static QRectF rectThatFitsScreenForVerticalSide(const QRectF& screenFrame,
                                                    const QPointF& anchor, const QPointF& corner,
                                                    qreal aspectRatio);
};
