/*
 * Translates between hot key modes, preset capture types and selection types by fixed switch
 * tables that keep no state. The two directions are not inverses: WindowPicker gives an Image
 * capture, and the Image type leads back to the Image mode.
 */
#include "Common/CapturePresets/CaptureModeCaptures.h"

std::optional<ModeCapture> captureForCaptureMode(CaptureModes::Mode mode) {
    switch (mode) {
    case CaptureModes::AllInOne:
    case CaptureModes::OneClickAllInOne:
        return ModeCapture{CaptureProfile::AllInOne, SelectionTypeTask::Region};
    case CaptureModes::Image:
        return ModeCapture{CaptureProfile::Image, SelectionTypeTask::Region};
    case CaptureModes::WindowPicker:
        return ModeCapture{CaptureProfile::Image, SelectionTypeTask::WindowPicker};
    case CaptureModes::Menu:
        return ModeCapture{CaptureProfile::Image, SelectionTypeTask::Menu};
    case CaptureModes::Video:
        return ModeCapture{CaptureProfile::Video, SelectionTypeTask::Region};
    // These four modes start no fresh capture and share the empty result with values outside the
    // enum.
    case CaptureModes::WebPagePaste:
    case CaptureModes::RepeatLastCapture:
    case CaptureModes::ToggleWebcam:
    case CaptureModes::StartPauseRecording:
        break;
    }
    return std::nullopt;
}

CaptureModes::Mode captureModeForCaptureType(CaptureProfile::CaptureType type) {
    switch (type) {
    case CaptureProfile::AllInOne:
        return CaptureModes::AllInOne;
    case CaptureProfile::Image:
        return CaptureModes::Image;
    case CaptureProfile::Video:
        return CaptureModes::Video;
    }
    // Reached by a type outside the three named ones, such as 5.
    return CaptureModes::AllInOne;
}
