#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QScreen;

namespace Platform {

namespace Display {
struct MonitorLayout;
}

// One display in the system's global coordinates: y grows upwards and the origin is the
// bottom-left corner of the first screen.
struct ScreenInfo {
    quint32 id = 0; // stable across runs for the same output
    QString name;
    QRectF frame;
    QRectF visibleFrame; // without panels and docks
    qreal backingScale = 1;
};

// The screens, and the one place where Qt's y-down coordinates turn into the y-up ones.
// On X11 the screens are the RandR monitors in the server's native pixels, divided by the
// one scale of the whole desktop: Qt keeps native screen origins while it scales sizes,
// which leaves holes in its own layout under a scale factor. Elsewhere they are Qt's.
class Screens {
public:
    static QList<ScreenInfo> all();
    // The first screen, which the coordinates are measured from.
    static ScreenInfo main();
    static ScreenInfo info(const QScreen* screen);

    // Between Qt's global coordinates and the y-up ones, against the first screen's height.
    static QRectF fromQt(const QRectF& rect);
    static QRectF toQt(const QRectF& rect);
    static QPointF fromQt(const QPointF& point);
    static QPointF toQt(const QPointF& point);
    // The same with an explicit first-screen height, for tests and for frozen layouts.
    static QRectF flip(const QRectF& rect, qreal firstScreenHeight);
    static QPointF flip(const QPointF& point, qreal firstScreenHeight);

    static quint32 stableId(const QString& screenName);

    // The y-up frames of a monitor layout at one scale (native pixels per point): the first
    // monitor's bottom-left corner is the origin; the visible frames are the work area's
    // part of each monitor.
    static QList<ScreenInfo> fromMonitors(const Display::MonitorLayout& layout, qreal scale);
    // Between the display server's native pixels (origin at the top left of the root, y
    // down) and y-up points, for grabs and window records. The layout-taking forms are for
    // tests and frozen layouts.
    static QRectF fromNativePixels(const QRect& pixels);
    static QRect toNativePixels(const QRectF& points);
    static QRectF fromNativePixels(const QRect& pixels, const Display::MonitorLayout& layout,
                                   qreal scale);
    static QRect toNativePixels(const QRectF& points, const Display::MonitorLayout& layout,
                                qreal scale);
    // The one scale: the first screen's device pixel ratio (1 without screens).
    static qreal uniformScale();
};

} // namespace Platform
