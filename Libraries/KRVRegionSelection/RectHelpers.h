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
    static QRectF flippedRect(const QRectF& rect,
                              const ScreenList& screens = Platform::Screens::all());
    static QPointF flippedPoint(const QPointF& point,
                                const ScreenList& screens = Platform::Screens::all());
    // Global rectangles moved into the coordinates of a window whose frame starts at
    // `windowOrigin`.
    static QList<QRectF> rectsCorrectedForView(const QList<QRectF>& rects,
                                               const QPointF& windowOrigin);

    static QRectF smartUnionRect(const QRectF& a, const QRectF& b);
    static qreal distanceBetweenPt(const QPointF& p, const QPointF& q);
    static QRectF createUnalteredRectWithAnchorPt(const QPointF& anchor, const QPointF& point,
                                                  bool videoMode);
    static QRectF createRectWithAnchorPt(const QPointF& anchor, const QPointF& point,
                                         bool videoMode,
                                         const ScreenList& screens = Platform::Screens::all());
    static QRectF createRectWithAspectRatio(qreal ratio, const QPointF& anchor,
                                            const QPointF& mouse, bool maintainHeight,
                                            bool maintainWidth, int dragDirection, bool videoMode,
                                            const ScreenList& screens = Platform::Screens::all());
    // A rectangle of `size` anchored at the mouse-down point on the side of the mouse-up
    // point, kept on screen. With both points equal it grows up and to the right.
    static QRectF selectionRectWithNewSize(const QSizeF& size, const QPointF& mouseDown,
                                           const QPointF& mouseUp, bool videoMode,
                                           const ScreenList& screens = Platform::Screens::all());
    // `windowFrames`: the frames of the overlay windows.
    static QRectF constrainOffsetRect(const QRectF& rect, const QList<QRectF>& windowFrames);

    static QRectF
    generateHUDRectAroundCaptureRect(const QRectF& capture, const QSizeF& hudSize,
                                     const QSizeF& offset,
                                     const ScreenList& screens = Platform::Screens::all());
    static bool
    canVerticallyFitBelowSelection(const QRectF& capture, const QSizeF& hudSize,
                                   const QSizeF& offset,
                                   const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallFitAboveSelection(const QRectF& capture, const QSizeF& hudSize,
                                              const QSizeF& offset,
                                              const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallyFitLeftEdge(const QRectF& capture, const QSizeF& hudSize,
                                         const QSizeF& offset,
                                         const ScreenList& screens = Platform::Screens::all());
    static bool canVerticallyFitRightEdge(const QRectF& capture, const QSizeF& hudSize,
                                          const QSizeF& offset,
                                          const ScreenList& screens = Platform::Screens::all());
    static QRectF forceRect(const QRectF& rect, const QRectF& screenFrame);
};

// The geometry of dragging a handle (indices 0-8 from the bottom left, rows of three) against
// a fixed anchor, and of the size guides.
class ControlPointHelpers {
public:
    // Which corner of a selection the pointer is at, seen from the anchor: 8 up right, 6 up
    // left, 0 down left, 2 down right, -1 on the anchor.
    static int aspectQuadrantForAnchorPt(const QPointF& anchor, const QPointF& mouse);
    // The dragged point opposite the anchor; (0, 0) for a corner with the anchor on no edge.
    static QPointF controlPointForRect(const QRectF& rect, const QPointF& anchor, int index);
    // The dragged point at `size` from the anchor, on the pointer's side.
    static QPointF controlPointForAnchorPt(const QPointF& anchor, const QPointF& mouse,
                                           const QSizeF& size, int index);
    // The corner that goes with an edge's control point.
    static QPointF cornerPointForControlPoint(const QPointF& control, const QPointF& anchor,
                                              int index);
    // A rectangle of `size` against the selection's corner opposite the quadrant.
    static QRectF calculateAspectGridForSelectionRect(const QRectF& rect, const QSizeF& size,
                                                      int quadrant);
    // Edges count only across their own axis; 20 points or more lets go.
    static bool shouldUnsnapFromControlPoint(const QPointF& control, const QPointF& mouse,
                                             int index);
    // An edge handle becomes the opposite edge once the pointer crosses the anchor.
    static int currentEdgeCursorRectWhileDraggingAtPoint(const QPointF& p, const QPointF& anchor,
                                                         int index);
};
