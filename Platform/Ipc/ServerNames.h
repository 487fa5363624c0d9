#pragma once

// The bus names under which the programs register their remote-object servers.
namespace Platform::ServerNames {

inline constexpr const char* kCaptureHelper = "com.korvane.vistrel.CaptureServerString";
inline constexpr const char* kEditorResponse = "com.korvane.Vistrel.CaptureResponseServer";
// The name the capture helper gives the recorder on its command line.
inline constexpr const char* kRecorder = "com.korvane.vistrel.recorderServer";
// The recorder's own default when its command line names none.
inline constexpr const char* kRecorderDefault = "com.korvane.vistrel.RecorderServerString";
inline constexpr const char* kScriptExecutor = "com.korvane.vistrel.AppleScriptExecutor";
// The capture helper's commands from its own command line (a desktop shortcut's).
inline constexpr const char* kCaptureCommands = "com.korvane.vistrel.CaptureCommandServer";

} // namespace Platform::ServerNames
