#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

// Where the docked capture window goes, as pure functions in the y-up coordinates of the
// helper's screens (origin at the first screen's bottom-left corner); the window turns them
// into Qt's coordinates once, when it takes a frame.
namespace CaptureLauncherGeometry {

enum Orientation : unsigned { Unset = 0, Right = 1, Left = 2, Floating = 3 };
enum ExpansionState : unsigned { Collapsed = 0, Expanded = 1 };

inline constexpr double kDockedWidth = 88;
inline constexpr double kFloatingWidth = 110;
inline constexpr double kCollapsedWidth = 10;
inline constexpr double kOtherCapturesWidth = 158;
inline constexpr double kDockingDistance = 0.01;
inline constexpr double kTopOffset = 225;

struct Screen {
    QRectF frame;
    QRectF visibleFrame;
};

// The first place of a new window on the first screen: at the right edge of its visible
// frame (the left edge when the visible frame stops short of the screen's right edge), 225
// points below the visible frame's top.
QPointF defaultLocation(const Screen& first);
// Left when the point's x is the first screen's visible left edge, else right.
Orientation orientationForPoint(const QPointF& point, const Screen& first);

// What validation makes of a window's frame and side on these screens: a window no screen
// holds wholly goes to the default place (`reset`); otherwise it sits at its side's edge of
// its screen, the side switched when a panel takes that edge (its visible frame stops short
// of the screen's), the comparisons made on whole numbers.
struct Validated {
    QRectF frame;
    Orientation orientation = Unset;
    bool reset = false;
    bool changed = false;
};
Validated validate(const QRectF& frame, Orientation orientation, const QList<Screen>& screens);

// The frame the window takes on a screen of visible frame `visible`: docked left or right at
// that edge (the docked width when docking), floating at the floating width; its y kept
// within the visible frame; rounded to whole points.
QRectF frameOnScreen(const QRectF& frame, Orientation orientation, const QRectF& visible,
                     bool docking, double otherCapturesSize);
// The side while dragging: near (1 % of the width, or past) the edge of the pointer's half
// docks there, else floating.
Orientation orientationForDrag(const QRectF& frame, const QPointF& pointer, const QRectF& visible,
                               Orientation current);
// The side a release docks on: the half of the visible frame the pointer is in.
Orientation orientationForRelease(const QPointF& pointer, const QRectF& visible);
// The frame of a collapse or expansion to `width`: docked windows keep their edge.
QRectF resizedFrame(const QRectF& frame, double width, Orientation orientation,
                    const QRectF& visible);
// Whether the 10-point tab hides at a frame of `width`: always while floating; expanding,
// from 16 points on; collapsing, above 26.
bool tabHidden(ExpansionState state, Orientation orientation, double width);

} // namespace CaptureLauncherGeometry
