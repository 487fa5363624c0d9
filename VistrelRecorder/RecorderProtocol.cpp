/*
 * Describes the recorder's remote calls as data: a selector, the kinds of its arguments in order,
 * and whether the answer carries a value. It runs nothing itself.
 */
#include "VistrelRecorder/RecorderProtocol.h"

namespace RecorderProtocol {

QList<Platform::RemoteOperation> operations() {
    using K = Platform::ArgumentKind;
    // Builds one entry. The kinds are matched by position, so their order is part of the protocol.
    const auto op = [](const char* selector, QList<K> arguments, bool returnsValue) {
        Platform::RemoteOperation operation;
        operation.selector = QString::fromLatin1(selector);
        operation.arguments = std::move(arguments);
        operation.returnsValue = returnsValue;
        return operation;
    };
    // Each colon in a selector stands for one argument: kPrepare has seven colons and seven kinds,
    // "setMuted:" one of each, "muted" none. pauseRecording is the one action here that returns a
    // value.
    return {
        op(kPrepare, {K::String, K::Real, K::String, K::Boolean, K::Boolean, K::Boolean, K::Boolean}, false),
        op("startRecording", {}, false),
        op("stopRecording", {}, false),
        op("cancelRecording", {}, false),
        op("pauseRecording", {}, true),
        op("resumeRecording", {}, false),
        op("setMuted:", {K::Boolean}, false),
        op("muted", {}, true),
        op("toggleMute", {}, false),
        op("setSystemAudioEnabled:", {K::Boolean}, false),
        op("systemAudioEnabled", {}, true),
        op("toggleEnableSystemAudio", {}, false),
        op("isRecording", {}, true),
        op("videoURL", {}, true),
        op("setDirectoryURL:", {K::String}, false),
        op("enableCrashReporting", {}, false),
        op("duration", {}, true),
        op("peakAudioLevel", {}, true),
        op("peakSystemAudioLevel", {}, true),
    };
}

} // namespace RecorderProtocol
