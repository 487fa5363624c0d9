#pragma once

#include "Platform/Ipc/RemoteOperation.h"

#include <QList>

// The operations the capture helper calls on the recorder, every one answered. Rectangles
// travel as their brace string ("{{x, y}, {w, h}}", y-up screen points), URLs as paths.
namespace RecorderProtocol {

inline constexpr const char* kPrepare =
    "prepareRecordingWithRect:scale:andAudioID:andCaptureCursor:andIsMuted:systemAudioEnabled:systemAudioAvailable:";

QList<Platform::RemoteOperation> operations();

} // namespace RecorderProtocol
