#pragma once

#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Libraries/KRVRegionSelection/WindowInfo.h"
#include "Platform/Core/Error.h"
#include "Platform/Display/WindowServer.h"

#include <QPoint>
#include <QRect>
#include <QString>

// What a scrolling capture takes: the window, the scrolling area under the selection (or the
// window's client area when its tree offers none) and the direction (1 vertical, 2
// horizontal, 3 both). Rectangles and points in native root pixels.
struct ScrollingCaptureDescription {
    WindowInfoRef windowToCapture;
    // The window as the display server lists it, for its own pixels and its frame.
    Platform::Display::WindowRecord window;
    AccessibilityElementRef targetScrollArea;
    qint32 direction = 1;
    // The part of the window's own picture each frame is cut to, in the window's pixels.
    QRect viewport;
    // Where wheel clicks go: where the pointer was when the area was chosen, else the
    // viewport's centre; root pixels.
    QPoint wheelPoint;
};

// Errors of scrolling captures: the title is the message, the description the recovery
// suggestion.
namespace ScrollingCaptureErrors {
inline constexpr const char* kDomain = "com.korvane.vistrel.scrollingcapture";
Platform::Error scrollingErrorWithTitle(const QString& title, const QString& description,
                                        qint64 code);
// Code 1: the area cannot scroll in the wanted direction.
Platform::Error cannotScroll();
// Code 2: stitching gave no picture (the generic creator's spelling of the title).
Platform::Error stitchingFailed();
// The alert's text of a failed capture: the description (or the default one) and the hint.
QString alertTextFor(const Platform::Error& error);
QString alertTitleFor(const Platform::Error& error);
} // namespace ScrollingCaptureErrors
