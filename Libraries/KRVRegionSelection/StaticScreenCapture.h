#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>

namespace Platform::Display {
class ScreenGrabber;
}

// The two raw pictures every capture starts from.
class StaticScreenCapture {
public:
    // The screen as composed in a rectangle of y-up global points: flipped against the
    // first screen's height, then taken in native pixels. Null when nothing can be grabbed.
    static QImage createScreenBitmapRepWithRect(const QRectF& rect);
    // The same picture from a grabber other than the process's current one.
    static QImage createScreenBitmapRepWithRect(const QRectF& rect,
                                                Platform::Display::ScreenGrabber& grabber);
    // Whether those pictures are opaque throughout, known without reading their pixels.
    static bool screenBitmapsAreOpaque();
    // The pointer's picture; its hot spot in points within the picture when asked for.
    static QImage captureCursorImageAndHotSpot(QPointF* hotSpot = nullptr);
};
