#pragma once

// Stand-ins for the display server in tests: a window list, images and a pointer set by the
// test, and a grabber that records what it was asked for.

#include "Platform/Display/InputSynthesizer.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"

#include <QHash>

#include <functional>

namespace Platform::Display {

class FakeScreenGrabber : public ScreenGrabber {
public:
    QImage grab(const QRect& pixels, Error* error = nullptr) override {
        requests << pixels;
        if (!answers) {
            fail(error, kDisplayErrorDomain, kNoImage, QStringLiteral("The fake gives no image."));
            return {};
        }
        QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(fill);
        return image;
    }
    QList<QRect> requests;
    bool answers = true;
    QColor fill = Qt::gray;
};

class FakeWindowServer : public WindowServer {
public:
    QList<WindowRecord> windowList(Error* = nullptr) override { return windows; }
    WindowImage windowImage(const WindowRecord& window) override {
        return images.value(window.id, WindowImage{WindowImage::Status::Vanished, {}});
    }
    bool hasCoveredWindowImages() const override { return coveredImages; }
    std::optional<CursorImage> cursorImage(Error* = nullptr) override { return cursor; }
    quint32 activeWindow() override { return active; }
    bool activate(quint32 window, Error* = nullptr) override {
        activations << window;
        active = window;
        return window != 0;
    }

    QList<WindowRecord> windows;
    QHash<quint32, WindowImage> images;
    bool coveredImages = true; // false: as without the Composite extension
    std::optional<CursorImage> cursor;
    quint32 active = 0;
    QList<quint32> activations;
};

// Records the pointer's moves and the wheel clicks; `onWheel` lets a test move its content.
class FakeInputSynthesizer : public InputSynthesizer {
public:
    bool warpPointer(const QPoint& rootPixels, Error* = nullptr) override {
        warps << rootPixels;
        return true;
    }
    bool wheel(Wheel direction, int clicks, Error* = nullptr) override {
        bursts << std::make_pair(direction, clicks);
        if (onWheel)
            onWheel(direction, clicks);
        return true;
    }
    quint32 topLevelUnderPointer(Error* = nullptr) override { return topLevel ? topLevel() : 0; }

    QList<QPoint> warps;
    QList<std::pair<Wheel, int>> bursts;
    std::function<void(Wheel, int)> onWheel;
    std::function<quint32()> topLevel;
};

} // namespace Platform::Display
