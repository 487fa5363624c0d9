#include "Platform/Desktop/Screens.h"

#include "Platform/Display/Monitors.h"
#include "Platform/Display/XConnection.h"

#include <QGuiApplication>
#include <QMutex>
#include <QScreen>
#include <QThread>

#include <cmath>

namespace Platform {

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The monitor layout read last, kept until Qt reports a change of the screens (Qt follows
// the same RandR events), so conversions on every pointer move cost no round trip.
struct LayoutCache {
    QMutex mutex;
    std::optional<Display::MonitorLayout> layout;
    bool watching = false;
};

LayoutCache& layoutCache() {
    static LayoutCache cache;
    return cache;
}

void forgetLayout() {
    LayoutCache& cache = layoutCache();
    QMutexLocker lock(&cache.mutex);
    cache.layout.reset();
}

// Main thread: connects Qt's screen signals to forgetting the cached layout.
void watchScreens() {
    QGuiApplication* app = qGuiApp;
    const auto watch = [app](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, app, [] { forgetLayout(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged, app, [] { forgetLayout(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen* screen) {
        watch(screen);
        forgetLayout();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [](QScreen*) { forgetLayout(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app,
                     [](QScreen*) { forgetLayout(); });
}

// The monitors of the X server, or none when this process does not run on X11.
std::optional<Display::MonitorLayout> monitorLayout() {
    if (!onX11())
        return std::nullopt;
    LayoutCache& cache = layoutCache();
    const bool onMainThread = QThread::currentThread() == qGuiApp->thread();
    {
        QMutexLocker lock(&cache.mutex);
        if (cache.layout && cache.watching)
            return cache.layout;
    }
    const auto connection = Display::XConnection::forProcess();
    if (!connection)
        return std::nullopt;
    Display::MonitorLayout layout = Display::readMonitorLayout(*connection);
    QMutexLocker lock(&cache.mutex);
    // Only a watched cache can be trusted, and the signals can only be connected here on
    // the main thread; until then every call reads afresh.
    if (!cache.watching && onMainThread) {
        cache.watching = true;
        lock.unlock();
        watchScreens();
        lock.relock();
    }
    cache.layout = layout;
    return layout;
}

qreal qtFirstScreenHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Qt's global coordinates keep each screen's native origin and scale only sizes; points
// divide the origins too and start at the first screen's top-left corner. A Qt screen's
// rectangle in (y-down) points.
// Where the first screen starts, in the native pixels Qt keeps as origins: our first
// monitor on X11 (Qt may call another one primary), else Qt's primary screen.
QPoint referenceOrigin() {
    if (const auto layout = monitorLayout(); layout && !layout->monitors.isEmpty())
        return layout->monitors.constFirst().pixels.topLeft();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().topLeft() : QPoint();
}

QRectF pointRectOfQtScreen(const QScreen* screen) {
    // Under Wayland Qt places its screens where the compositor's layout has them, in the
    // layout's own (scaled) pixels: the origins are points already.
    const qreal scale = onWayland() ? 1 : Screens::uniformScale();
    const QPointF origin = QPointF(screen->geometry().topLeft() - referenceOrigin()) / scale;
    return QRectF(origin, QSizeF(screen->geometry().size()));
}

// Left and top edges inside, right and bottom outside, so a shared edge has one screen.
const QScreen* qtScreenAt(const QPointF& point, bool inPoints) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRectF r = inPoints ? pointRectOfQtScreen(screen) : QRectF(screen->geometry());
        if (point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() &&
            point.y() < r.bottom())
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

QPointF qtToPoints(const QPointF& point) {
    const QScreen* screen = qtScreenAt(point, false);
    if (!screen)
        return point;
    return pointRectOfQtScreen(screen).topLeft() + (point - QPointF(screen->geometry().topLeft()));
}

QPointF pointsToQt(const QPointF& point) {
    const QScreen* screen = qtScreenAt(point, true);
    if (!screen)
        return point;
    return QPointF(screen->geometry().topLeft()) + (point - pointRectOfQtScreen(screen).topLeft());
}

qreal firstScreenHeight() {
    if (const auto layout = monitorLayout(); layout && !layout->monitors.isEmpty())
        return layout->monitors.constFirst().pixels.height() / Screens::uniformScale();
    return qtFirstScreenHeight();
}

} // namespace

QRectF Screens::flip(const QRectF& rect, qreal height) {
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF Screens::flip(const QPointF& point, qreal height) {
    return QPointF(point.x(), height - point.y());
}

QRectF Screens::fromQt(const QRectF& rect) {
    return flip(QRectF(qtToPoints(rect.topLeft()), rect.size()), firstScreenHeight());
}

QRectF Screens::toQt(const QRectF& rect) {
    const QRectF yDown = flip(rect, firstScreenHeight());
    return QRectF(pointsToQt(yDown.topLeft()), yDown.size());
}

QPointF Screens::fromQt(const QPointF& point) {
    return flip(qtToPoints(point), firstScreenHeight());
}

QPointF Screens::toQt(const QPointF& point) {
    return pointsToQt(flip(point, firstScreenHeight()));
}

quint32 Screens::stableId(const QString& screenName) {
    // FNV-1a: Qt's own hash is seeded per process, and the id must survive restarts.
    quint32 hash = 2166136261u;
    for (const char byte : screenName.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash == 0 ? 1 : hash;
}

qreal Screens::uniformScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1;
    return scale > 0 ? scale : 1;
}

QList<ScreenInfo> Screens::fromMonitors(const Display::MonitorLayout& layout, qreal scale) {
    QList<ScreenInfo> list;
    if (layout.monitors.isEmpty() || scale <= 0)
        return list;
    const QRect& first = layout.monitors.constFirst().pixels;
    const qreal height = first.height() / scale;
    const auto points = [scale, origin = first.topLeft()](const QRect& pixels) {
        return QRectF((pixels.x() - origin.x()) / scale, (pixels.y() - origin.y()) / scale,
                      pixels.width() / scale, pixels.height() / scale);
    };
    for (const Display::Monitor& monitor : layout.monitors) {
        ScreenInfo info;
        info.name = monitor.name;
        info.id = stableId(monitor.name);
        info.frame = flip(points(monitor.pixels), height);
        QRect visible = monitor.pixels;
        if (layout.workArea) {
            const QRect inside = monitor.pixels.intersected(*layout.workArea);
            if (!inside.isEmpty())
                visible = inside;
        }
        info.visibleFrame = flip(points(visible), height);
        info.backingScale = scale;
        list << info;
    }
    return list;
}

namespace {

// The native layout this process sees: the X monitors, or Qt's screens taken as pixels.
Display::MonitorLayout currentLayout() {
    if (auto layout = monitorLayout())
        return *layout;
    Display::MonitorLayout layout;
    const qreal scale = Screens::uniformScale();
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect g = primary->geometry();
        layout.monitors << Display::Monitor{
            primary->name(), QRect(g.topLeft(), (QSizeF(g.size()) * scale).toSize()), true};
    }
    return layout;
}

} // namespace

QRectF Screens::fromNativePixels(const QRect& pixels, const Display::MonitorLayout& layout,
                                 qreal scale) {
    if (layout.monitors.isEmpty() || scale <= 0)
        return QRectF(pixels);
    const QRect& first = layout.monitors.constFirst().pixels;
    const QRectF points((pixels.x() - first.x()) / scale, (pixels.y() - first.y()) / scale,
                        pixels.width() / scale, pixels.height() / scale);
    return flip(points, first.height() / scale);
}

QRect Screens::toNativePixels(const QRectF& points, const Display::MonitorLayout& layout,
                              qreal scale) {
    if (layout.monitors.isEmpty() || scale <= 0)
        return points.toAlignedRect();
    const QRect& first = layout.monitors.constFirst().pixels;
    const QRectF yDown = flip(points, first.height() / scale);
    const QRectF pixels(yDown.x() * scale + first.x(), yDown.y() * scale + first.y(),
                        yDown.width() * scale, yDown.height() * scale);
    // Whole pixels that cover the rectangle, rounded so exact values stay exact.
    const int left = int(std::floor(pixels.left() + 1e-6));
    const int top = int(std::floor(pixels.top() + 1e-6));
    const int right = int(std::ceil(pixels.right() - 1e-6));
    const int bottom = int(std::ceil(pixels.bottom() - 1e-6));
    return QRect(left, top, right - left, bottom - top);
}

QRectF Screens::fromNativePixels(const QRect& pixels) {
    return fromNativePixels(pixels, currentLayout(), uniformScale());
}

QRect Screens::toNativePixels(const QRectF& points) {
    return toNativePixels(points, currentLayout(), uniformScale());
}

ScreenInfo Screens::info(const QScreen* screen) {
    ScreenInfo info;
    if (!screen)
        return info;
    if (const auto layout = monitorLayout()) {
        for (const ScreenInfo& candidate : fromMonitors(*layout, uniformScale()))
            if (candidate.name == screen->name())
                return candidate;
    }
    info.name = screen->name();
    info.id = stableId(info.name);
    info.frame = fromQt(QRectF(screen->geometry()));
    info.visibleFrame = fromQt(QRectF(screen->availableGeometry()));
    info.backingScale = screen->devicePixelRatio();
    return info;
}

QList<ScreenInfo> Screens::all() {
    if (const auto layout = monitorLayout())
        return fromMonitors(*layout, uniformScale());
    QList<ScreenInfo> list;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list << info(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            list << info(screen);
    return list;
}

ScreenInfo Screens::main() {
    const QList<ScreenInfo> screens = all();
    return screens.isEmpty() ? ScreenInfo() : screens.constFirst();
}

} // namespace Platform
