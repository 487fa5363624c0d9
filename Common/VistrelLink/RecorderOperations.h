#pragma once

#include "Platform/Ipc/RemoteOperation.h"

#include <QList>
#include <QRectF>
#include <QVariant>

#include <optional>

// The operations the recorder serves and the capture helper calls, declared once: the
// recorder registers every one of them from here and the helper calls them through the same
// values, so a selector, its arguments or whether it answers cannot differ between them. None
// is one-way: the helper waits for every reply. Rectangles travel as `rectArgument`, folders
// and movies as local paths.
namespace RecorderOperations {
using Kind = Platform::ArgumentKind;
using Operation = Platform::RemoteOperation;

inline const Operation setDirectoryURL{
    QStringLiteral("setDirectoryURL:"), {Kind::String}, false, false};
inline const Operation enableCrashReporting{
    QStringLiteral("enableCrashReporting"), {}, false, false};
// The recording rectangle, the scale, the microphone's identifier (none for no microphone),
// then capture cursor, muted, system audio enabled and system audio available.
inline const Operation prepareRecording{
    QStringLiteral(
        "prepareRecordingWithRect:scale:andAudioID:andCaptureCursor:andIsMuted:systemAudioEnabled:"
        "systemAudioAvailable:"),
    {Kind::Dictionary, Kind::Real, Kind::String, Kind::Boolean, Kind::Boolean, Kind::Boolean,
     Kind::Boolean},
    false,
    false};
inline const Operation startRecording{QStringLiteral("startRecording"), {}, false, false};
inline const Operation stopRecording{QStringLiteral("stopRecording"), {}, false, false};
inline const Operation cancelRecording{QStringLiteral("cancelRecording"), {}, false, false};
// True when paused afterwards, false when the engine failed to pause.
inline const Operation pauseRecording{QStringLiteral("pauseRecording"), {}, true, false};
inline const Operation resumeRecording{QStringLiteral("resumeRecording"), {}, false, false};
inline const Operation setMuted{QStringLiteral("setMuted:"), {Kind::Boolean}, false, false};
inline const Operation muted{QStringLiteral("muted"), {}, true, false};
inline const Operation toggleMute{QStringLiteral("toggleMute"), {}, false, false};
inline const Operation setSystemAudioEnabled{
    QStringLiteral("setSystemAudioEnabled:"), {Kind::Boolean}, false, false};
inline const Operation systemAudioEnabled{QStringLiteral("systemAudioEnabled"), {}, true, false};
inline const Operation toggleEnableSystemAudio{
    QStringLiteral("toggleEnableSystemAudio"), {}, false, false};
inline const Operation isRecording{QStringLiteral("isRecording"), {}, true, false};
inline const Operation videoURL{QStringLiteral("videoURL"), {}, true, false};
inline const Operation duration{QStringLiteral("duration"), {}, true, false};
// Decibels, -1e8 when there is no level.
inline const Operation peakAudioLevel{QStringLiteral("peakAudioLevel"), {}, true, false};
inline const Operation peakSystemAudioLevel{
    QStringLiteral("peakSystemAudioLevel"), {}, true, false};

// Every operation above: the recorder serves exactly these.
inline QList<Operation> all() {
    return {setDirectoryURL,
            enableCrashReporting,
            prepareRecording,
            startRecording,
            stopRecording,
            cancelRecording,
            pauseRecording,
            resumeRecording,
            setMuted,
            muted,
            toggleMute,
            setSystemAudioEnabled,
            systemAudioEnabled,
            toggleEnableSystemAudio,
            isRecording,
            videoURL,
            duration,
            peakAudioLevel,
            peakSystemAudioLevel};
}

// A rectangle as it travels: a dictionary of its four numbers in the y-up global points of
// `Platform::Screens`, which both programs measure in, so neither side converts it on the
// way and the recorder grabs exactly the pixels the helper chose.
QVariantMap rectArgument(const QRectF& rect);
// None unless `argument` is such a dictionary with every number in it.
std::optional<QRectF> rectFromArgument(const QVariant& argument);

} // namespace RecorderOperations
