#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Platform::Display {

// What a screen-cast stream hands its grabber: the newest frame and the pointer, written on
// PipeWire's thread by the stream plug-in and read under `mutex`.
struct ScreenCastFrames {
    mutable std::mutex mutex;
    std::condition_variable arrived;
    QImage frame; // the newest, Format_RGB32
    std::int64_t frames = 0;
    bool ended = false;
    QImage cursor; // premultiplied
    QPoint cursorPosition, cursorHotSpot;
    bool cursorKnown = false;
};

// The stream's PipeWire side lives in a plug-in, so that a program that never reads a
// screen-cast stream (every X11 session, and a Wayland one before its first capture) does not
// map libpipewire.
namespace ScreenCastStreamPlugIn {

inline constexpr const char* kPlugInFileName = "PlatformScreenCastStream.so";
// void* (ScreenCastFrames* frames, int fd, quint32 node, QString* why): connects to the
// PipeWire remote `fd` (taken, closed on failure) and reads node `node` into `frames`; the
// stream, or null with why not.
inline constexpr const char* kOpenSymbol = "vistrelOpenScreenCastStream";
// void (void* stream): disconnects the stream; no frame is written after it returns.
inline constexpr const char* kCloseSymbol = "vistrelCloseScreenCastStream";

} // namespace ScreenCastStreamPlugIn

} // namespace Platform::Display
