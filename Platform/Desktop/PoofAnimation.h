#pragma once

#include <QPoint>

namespace Platform {

// The short puff of smoke shown where something was taken away (a bend point of a line, a
// callout's tail): a small shaped window over everything that grows, thins out and closes by
// itself, taking no input. Main thread only.
class PoofAnimation {
public:
    PoofAnimation() = delete;

    // Plays it centred on `globalPoint` (Qt's global coordinates).
    static void show(const QPoint& globalPoint);

    // The window's object name, for finding it on the screen.
    static constexpr const char* kObjectName = "PoofAnimation";
    static constexpr int kFrames = 8;
    static constexpr int kFrameMs = 50;
    static constexpr int kSize = 40;
};

} // namespace Platform
