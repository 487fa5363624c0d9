#include "Platform/Desktop/Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace Platform {

namespace {

qreal firstScreenHeight() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? 0 : screens.constFirst()->geometry().height();
}

} // namespace

QRectF Screens::flip(const QRectF& rect, qreal height) {
    return QRectF(rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF Screens::flip(const QPointF& point, qreal height) {
    return QPointF(point.x(), height - point.y());
}

QRectF Screens::fromQt(const QRectF& rect) {
    return flip(rect, firstScreenHeight());
}

QRectF Screens::toQt(const QRectF& rect) {
    return flip(rect, firstScreenHeight());
}

QPointF Screens::fromQt(const QPointF& point) {
    return flip(point, firstScreenHeight());
}

QPointF Screens::toQt(const QPointF& point) {
    return flip(point, firstScreenHeight());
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

ScreenInfo Screens::info(const QScreen* screen) {
    ScreenInfo info;
    if (!screen)
        return info;
    info.name = screen->name();
    info.id = stableId(info.name);
    info.frame = fromQt(QRectF(screen->geometry()));
    info.visibleFrame = fromQt(QRectF(screen->availableGeometry()));
    info.backingScale = screen->devicePixelRatio();
    return info;
}

QList<ScreenInfo> Screens::all() {
    QList<ScreenInfo> list;
    for (const QScreen* screen : QGuiApplication::screens())
        list << info(screen);
    return list;
}

ScreenInfo Screens::main() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? ScreenInfo() : info(screens.constFirst());
}

} // namespace Platform
