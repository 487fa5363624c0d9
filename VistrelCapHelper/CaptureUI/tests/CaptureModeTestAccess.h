#pragma once

#include "VistrelCapHelper/CaptureUI/CaptureModeAllInOneViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"

// The capture tabs over the test's own archiver of current presets and the test's clock for
// the All-in-One tab's slide; null gives back the shared archiver and the system's clock.
struct CaptureModeTestAccess {
    static void setArchiver(CaptureProfileArchiver* archiver) {
        CaptureModeViewController::setArchiver(archiver);
    }
    static void setAnimationClock(Platform::Clock* clock) {
        CaptureModeAllInOneViewController::setAnimationClock(clock);
    }
};
