#pragma once

#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The rectangle arithmetic of selecting, in y-up global points. Screen lists default to the
// current screens.
class RectHelpers {
public:
    using ScreenList = QList<Platform::ScreenInfo>;

    // Between the y-up and the y-down conventions against the first screen's height,
    // truncated to a whole number (0 without screens); its own inverse.
    static QRectF flippedRect(const QRectF& rect, const ScreenList& screens = Platform::Screens::all());
    static QPointF flippedPoint(const QPointF& point, const ScreenList& screens = Platform::Screens::all());
    // Global rectangles moved into the coordinates of a window whose frame starts at `windowOrigin`.
    static QList<QRectF> rectsCorrectedForView(const QList<QRectF>& rects, const QPointF& windowOrigin);

    static QRectF smartUnionRect(const QRectF& a, const QRectF& b);
    static qreal distanceBetweenPt(const QPointF& p, const QPointF& q);
    static QRectF createUnalteredRectWithAnchorPt(const QPointF& anchor, const QPointF& point, bool videoMode);
    static QRectF createRectWithAnchorPt(const QPointF& anchor, const QPointF& point, bool videoMode,
                                         const ScreenList& screens = Platform::Screens::all());
    static QRectF createRectWithAspectRatio(qreal ratio, const QPointF& anchor, const QPointF& mouse,
                                            bool maintainHeight, bool maintainWidth, int dragDirection,
                                            bool videoMode, const ScreenList& screens = Platform::Screens::all());
    // A rectangle of `size` anchored at the mouse-down point on the side of the mouse-up
    // point, kept on screen. With both points equal it grows up and to the right.
    static QRectF selectionRectWithNewSize(const QSizeF& size, const QPointF& mouseDown, const QPointF& mouseUp,
                                           bool videoMode, const ScreenList& screens = Platform::Screens::all());
    // `windowFrames`: the frames of the overlay windows.
    static QRectF constrainOffsetRect(const QRectF& rect, const QList<QRectF>& windowFrames);

    static QRectF generateHUDRectAroundCaptureRect(const QRectF& capture, const QSizeF& hudSize, const QSizeF& offset,
                                                   const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallyFitBelowSelection(const QRectF& capture, const QSizeF& hudSize, const QSizeF& offset,
                                               const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallFitAboveSelection(const QRectF& capture, const QSizeF& hudSize, const QSizeF& offset,
                                              const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallyFitLeftEdge(const QRectF& capture, const QSizeF& hudSize, const QSizeF& offset,
                                         const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallyFitRightEdge(const QRectF& capture, const QSizeF& hudSize, const QSizeF& offset,
                                          const ScreenList& screens = Platform::Screens::all());
    static QRectF forceRect(const QRectF& rect, const QRectF& screenFrame);
};

// Which corner of a selection the pointer is at, seen from the anchor: 8 up right, 6 up
// left, 0 down left, 2 down right, -1 on the anchor. (Only this of the handle geometry
// lives here so far.)
class ControlPointHelpers {
public:
    static int aspectQuadrantForAnchorPt(const QPointF& anchor, const QPointF& mouse);
};
