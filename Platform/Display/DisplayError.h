#pragma once

#include <QtGlobal>

namespace Platform::Display {

inline constexpr const char* kDisplayErrorDomain = "com.korvane.vistrel.Display";

enum DisplayErrorCode : qint64 {
    kNoDisplay = 1,        // DISPLAY unset, or the server refused or could not be reached
    kMissingExtension = 2, // the server lacks an extension the operation needs
    kUnsupportedVisual = 3,
    kNoImage = 4, // the server gave no pixels (a window that went away, a failed grab)
    kPortalFailed = 5,
    kPortalCancelled = 6,
    kNotX11 = 7,
    kGrabRefused = 8,        // another client holds the keyboard, the pointer or a key combination
    kInvalidHotKey = 9,      // no key or no modifier
    kUnknownKeyCode = 10,    // a key code missing from the key table
    kWrongThread = 11,       // a call that belongs on the main thread
    kPortalRefused = 12,     // the desktop said no to a screenshot (now, or by an answer it keeps)
    kNoGlobalShortcuts = 13, // a Wayland desktop whose portal lets no program hold a key
};

// Error::userInfo key: the X protocol error code behind a failure, when there was one.
inline constexpr const char* kXErrorCodeKey = "XErrorCode";

} // namespace Platform::Display
