#pragma once

// The helper's cameras and capture sounds live in a plug-in: they link Qt Multimedia, which an
// idle helper never needs. The program loads it at the first webcam capture, camera list or
// sound.
namespace HelperMediaPlugIn {

inline constexpr const char* kPlugInFileName = "VistrelHelperMedia.so";
// WebcamFrameSource* (): a new Qt Multimedia camera source, owned by the caller.
inline constexpr const char* kWebcamSourceSymbol = "vistrelMakeWebcamFrameSource";
// void (const QString& name): plays one of the capture sounds by its name.
inline constexpr const char* kPlaySoundSymbol = "vistrelPlayCaptureSound";

} // namespace HelperMediaPlugIn
