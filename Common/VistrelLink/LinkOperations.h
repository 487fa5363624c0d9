#pragma once

#include "Platform/Ipc/RemoteOperation.h"

// The operations of the link between the editor and the capture helper, declared once. Each
// program registers the operations it serves from here and calls the other's through the
// same values, so a selector, its arguments or whether it answers cannot differ between them.

// Served by the capture helper, called by the editor (and the helper's script executor).
namespace CaptureHelperOperations {
using Kind = Platform::ArgumentKind;
using Operation = Platform::RemoteOperation;

inline const Operation isTrusted{QStringLiteral("isTrusted"), {}, true, false};
inline const Operation makeProcessTrusted{QStringLiteral("makeProcessTrusted"), {}, false, false};
inline const Operation isRecording{QStringLiteral("isRecording"), {}, true, false};
inline const Operation isVideoRecordingActive{
    QStringLiteral("isVideoRecordingActive"), {}, true, false};
inline const Operation isCapturing{QStringLiteral("isCapturing"), {}, true, false};
inline const Operation stopRecording{QStringLiteral("stopRecording"), {}, false, false};
inline const Operation pauseResumeRecording{
    QStringLiteral("pauseResumeRecording"), {}, false, false};
inline const Operation cancelRecording{QStringLiteral("cancelRecording"), {}, false, false};
inline const Operation startRecording{QStringLiteral("startRecording"), {}, false, false};
inline const Operation toggleRecorderHUD{QStringLiteral("toggleRecorderHUD"), {}, false, false};
inline const Operation showVistrelConnectInfo{
    QStringLiteral("showVistrelConnectInfo:"), {Kind::Any}, false, false};
inline const Operation showHowToCaptureOnboarding{
    QStringLiteral("showHowToCaptureOnboarding"), {}, false, false};
inline const Operation handleURLEvent{
    QStringLiteral("handleURLEvent:"), {Kind::String}, false, false};
inline const Operation executeApplescript{
    QStringLiteral("executeApplescript:"), {Kind::String}, true, false};
inline const Operation executeApplescriptWithError{
    QStringLiteral("executeApplescript:error:"), {Kind::String, Kind::Any}, true, false};
} // namespace CaptureHelperOperations

// Served by the capture helper to its own command line: a desktop shortcut's
// `--capture <kind>`, which does what that kind's global key does.
namespace CaptureCommandOperations {
inline constexpr const char* kProtocol = "VistrelCaptureCommands";
inline const Platform::RemoteOperation startCaptureOfKind{
    QStringLiteral("startCaptureOfKind:"), {Platform::ArgumentKind::String}, false, false};
} // namespace CaptureCommandOperations

// Served by the editor's response server, called by the capture helper.
namespace EditorResponseOperations {
using Kind = Platform::ArgumentKind;
using Operation = Platform::RemoteOperation;

inline const Operation captureFinishedShouldEdit{
    QStringLiteral("captureFinishedShouldEdit:"), {Kind::Boolean}, false, false};
inline const Operation captureCanceled{QStringLiteral("captureCanceled"), {}, false, false};
inline const Operation hasModalDialogs{QStringLiteral("hasModalDialogs"), {}, true, false};
inline const Operation willStartCaptureForType{
    QStringLiteral("willStartCaptureForType:"), {Kind::Integer}, false, false};
inline const Operation didStartCaptureForType{
    QStringLiteral("didStartCaptureForType:"), {Kind::Integer}, false, false};
inline const Operation showCapturePreferences{
    QStringLiteral("showCapturePreferences"), {}, false, false};
inline const Operation showSharingPreferences{
    QStringLiteral("showSharingPreferences:"), {Kind::String}, false, false};
inline const Operation checkForUpdates{QStringLiteral("checkForUpdates"), {}, false, false};
inline const Operation completeDropboxAuthWithURL{
    QStringLiteral("completeDropboxAuthWithURL:"), {Kind::String}, false, false};
inline const Operation helperWillQuit{QStringLiteral("helperWillQuit"), {}, false, false};
// Sent without waiting: the editor may be gone before it could answer.
inline const Operation quitVistrel{QStringLiteral("quitVistrel"), {}, false, true};
inline const Operation connectToCaptureHelper{
    QStringLiteral("connectToCaptureHelper"), {}, true, false};
} // namespace EditorResponseOperations
