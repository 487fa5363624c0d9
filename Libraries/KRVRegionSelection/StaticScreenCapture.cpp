/*
 * Takes the pictures of the screen and of the pointer from the display layer and tags each with
 * the uniform screen scale, so that it draws at its size in points. The one-argument capture looks
 * up the current grabber and hands over to the two-argument one, which converts the rectangle,
 * grabs and logs a failure.
 */
#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"

#include "Platform/Core/Log.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"

QImage StaticScreenCapture::createScreenBitmapRepWithRect(const QRectF& rect) {
    Platform::Error error;
    const auto grabber = Platform::Display::ScreenGrabber::current(&error);
    if (!grabber) {
        Platform::log(QStringLiteral("No screen image: %@"), error.message);
        return {};
    }
    return createScreenBitmapRepWithRect(rect, *grabber);
}

QImage
StaticScreenCapture::createScreenBitmapRepWithRect(const QRectF& rect,
                                                   Platform::Display::ScreenGrabber& grabber) {
    Platform::Error error;
    // The pixels are kept as grabbed and only tagged below: at scale 2 a grab of 200 x 100 pixels
    // draws as 100 x 50 points.
    QImage image = grabber.grab(Platform::Screens::toNativePixels(rect), &error);
    if (image.isNull())
        Platform::log(QStringLiteral("No screen image: %@"), error.message);
    else
        image.setDevicePixelRatio(Platform::Screens::uniformScale());
    return image;
}

bool StaticScreenCapture::screenBitmapsAreOpaque() {
    const auto grabber = Platform::Display::ScreenGrabber::current();
    return grabber && grabber->grabsAreOpaque();
}

QImage StaticScreenCapture::captureCursorImageAndHotSpot(QPointF* hotSpot) {
    const auto server = Platform::Display::WindowServer::current();
    const auto cursor = server ? server->cursorImage() : std::nullopt;
    // The hot spot is left untouched on this path, so callers must test the image before using it.
    if (!cursor)
        return {};
    const qreal scale = Platform::Screens::uniformScale();
    if (hotSpot)
        *hotSpot = QPointF(cursor->hotSpot) / scale;
    QImage image = cursor->image;
    image.setDevicePixelRatio(scale);
    return image;
}
