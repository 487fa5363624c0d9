#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

namespace Platform::Display {
class ScreenCastSession;
}

namespace KRVCapture {

// The settings of one recording, as RecorderBuilder::build takes them.
struct CaptureOptions {
    // 0: the microphone alone (or nothing); 2: the microphone and the system audio.
    std::int32_t audioCaptureMode = 1;
    // Both 1 as the recorder sets them: the screen input on, the recording's metadata on.
    std::int32_t screenCaptureMode = 0;
    std::int32_t metaDataCaptureMode = 0;
    std::string videoCodec = "avc1";
    // libx264's preset: the speed the encoder trades against the file's size at the same
    // quality (CRF 23).
    std::string encoderPreset = "veryfast";
    std::uint32_t handlerValue = 0;
    std::int32_t regionWidth = 0;
    std::int32_t regionHeight = 0;
    double regionOriginX = 0;
    double regionOriginY = 0;
    std::int32_t frameRate = 30;
    float scale = 1.0f;
    std::int32_t cursorCaptureMode = 1;
    bool cursorCaptureFlag = true;
    std::int32_t audioSampleRate = 0;
    std::int32_t audioBitsPerChannel = 0;
    std::int32_t audioChannels = 0;
    std::string tempFolderPath;
    std::string audioDeviceUniqueID;
    std::string outputPath;
    bool systemAudioComponent = false;
    // The screens' own scale (native pixels per point) and, when known, the region in native
    // pixels of the root (top-left origin), as the caller works them out from the screens.
    double screenScale = 1.0;
    QRect nativeRect;
    // The program whose windows stay out of the frames (the recording's controls); 0: none.
    std::int64_t leftOutProcess = 0;
    // Under Wayland: the desktop's screen-cast session the frames are read from (the region
    // is then in the native pixels of its layout); null on X11, where the root is grabbed.
    std::shared_ptr<Platform::Display::ScreenCastSession> screenCast;

    // The capture rectangle in native pixels: nativeRect, else the region × the screens' scale.
    QRect screenRectInPoints() const;
    // The movie's frame size: the region × the screens' scale × `scale`, rounded down to
    // even numbers.
    QSize screenRectInPixels() const;
};

} // namespace KRVCapture
