#pragma once

#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"

#include <optional>

// The capture modes of the global hot keys, the presets' capture types and the selection types
// number their kinds differently (the Image mode is 0, the Image type 1, and 0 is the window
// picker's selection): every crossing between them goes through these two functions.
struct ModeCapture {
    CaptureProfile::CaptureType type;
    SelectionTypeTask::Type selection;
    friend bool operator==(const ModeCapture&, const ModeCapture&) = default;
};

// The capture a mode's hot key starts when it starts a fresh one; none for the modes that
// repeat, record, switch the camera or paste a web page.
std::optional<ModeCapture> captureForCaptureMode(CaptureModes::Mode mode);
// The mode whose hot key is a capture type's own, as menus and panels show it.
CaptureModes::Mode captureModeForCaptureType(CaptureProfile::CaptureType type);
