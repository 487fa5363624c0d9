/*
 * Defines the texts under which the shared settings are stored, so that the registered defaults,
 * the first-creation copy and the accessors of VistrelSharedUserDefaults name a setting alike. The
 * text, not the constant's name, identifies a stored value: after a change of text, values saved
 * under the old one are no longer found. A new key gets a default only through
 * sharedRegisteredDefaults() and is carried over only through keysForAllSharedPrefs(); the two do
 * not hold the same keys.
 */
#pragma once

// Keys of the settings both applications share (VistrelSharedUserDefaults). Shortcuts come in
// pairs: a virtual key code of the ANSI layout and its modifier mask (256 Command, 512 Shift,
// 4096 Control; 4608 is Control+Shift), stored in that form on every platform.

inline constexpr const char* keySharedPref_ShowCaptureWindow = "useCaptureUI";
inline constexpr const char* keySharedPref_HideDuringCapture = "hideVistrelForCapture";
inline constexpr const char* keySharedPref_CaptureCursor = "CaptureMouseCursor";
inline constexpr const char* keySharedPref_ShowVideoCountdown = "ShowVideoCountdown";
inline constexpr const char* keySharedPref_ShowCaptureMenu = "useCaptureMenu";
inline constexpr const char* keySharedPref_EditAfterCapture = "editAfterCapture";
inline constexpr const char* keySharedPref_MuteAudio = "muteAudio";
inline constexpr const char* keySharedPref_SystemAudioEnabled = "systemAudioEnabled";
// Off by default, while the delay itself defaults to 5, so switching this on alone gives a delay
// of 5 seconds.
inline constexpr const char* keySharedPref_UseDelayCapture = "useDelayCapture";
// Integer, seconds.
inline constexpr const char* keySharedPref_DelayCaptureTime = "delayCaptureTime";
inline constexpr const char* keySharedPref_DownsizeRetina = "downsizeRetina";
// Has a registered default but is not in the first-creation copy, so a value in a process's own
// preferences is not carried over.
inline constexpr const char* keySharedPref_ScaleToFitCanvas = "scaleToFitCanvas";
inline constexpr const char* keySharedPref_AlwaysUseBlackIcon = "alwaysUseBlackIcon";
inline constexpr const char* keySharedPref_ShowFullscreenControls = "ShowFullscreenControls";
inline constexpr const char* keySharedPref_ScaleForRetina = "scaleForRetina";
inline constexpr const char* keySharedPref_AutoStartVideo = "autoStartVideo";
// Neither this key nor the next is in the registered defaults or the first-creation copy.
inline constexpr const char* keySharedPref_GrabCaptureEnabled = "GrabCaptureEnabled";
inline constexpr const char* keySharedPref_KeepOriginalSystemCapture = "KeepOriginalSystemCapture";
inline constexpr const char* keySharedPref_AutoShowOnboarding = "autoShowOnboarding";
// Text: the cloud environment used last.
inline constexpr const char* keySharedPref_VistrelCloudLastUsedEnvironmentKey =
    "VistrelCloudLastUsedEnvironmentKey";
// Dictionary: counts of in-app message triggers.
inline constexpr const char* keySharedPref_InAppMessageTriggerEvents = "InAppMessageTriggerEvents";
inline constexpr const char* keySharedPref_DisplayFirefoxPanoramicScrollWarning =
    "DisplayFirefoxPanoramicScrollWarning";

// Code and mask are separate entries, so a changed shortcut takes two writes.
inline constexpr const char* keySharedPref_CaptureHotkeyCode = "captureHotkeyCode";
inline constexpr const char* keySharedPref_CaptureHotkeyFlags = "captureHotkeyFlag";
inline constexpr const char* keySharedPref_AllInOneHotkeyCode = "allInOneCaptureCode";
inline constexpr const char* keySharedPref_AllInOneHotkeyFlags = "allInOneCaptureFlag";
inline constexpr const char* keySharedPref_ImageHotkeyCode = "imageHotkeyCode";
inline constexpr const char* keySharedPref_ImageHotkeyFlags = "imageHotkeyFlag";
// The stored texts say "expose", unlike the constants' names.
inline constexpr const char* keySharedPref_WindowPickerHotkeyCode = "exposeHotkeyCode";
inline constexpr const char* keySharedPref_WindowPickerHotkeyFlags = "exposeHotkeyFlag";
inline constexpr const char* keySharedPref_MenuHotkeyCode = "menuHotkeyCode";
inline constexpr const char* keySharedPref_MenuHotkeyFlags = "menuHotkeyFlag";
// Defaults to V with Command (256). The video shortcut is also V, but with Control+Shift (4608),
// so only the mask tells the two apart.
inline constexpr const char* keySharedPref_WebPagePasteCode = "webPagePasteCode";
inline constexpr const char* keySharedPref_WebPagePasteFlags = "webPagePasteFlag";
inline constexpr const char* keySharedPref_VideoHotkeyCode = "videoHotkeyCode";
inline constexpr const char* keySharedPref_VideoHotkeyFlags = "videoHotkeyFlag";
inline constexpr const char* keySharedPref_StartPauseRecordingHotkeyCode =
    "startPauseRecordingHotkeyCode";
inline constexpr const char* keySharedPref_StartPauseRecordingHotkeyFlags =
    "startPauseRecordingHotkeyFlag";
inline constexpr const char* keySharedPref_RepeatLastCaptureCode = "repeatLastCaptureCode";
inline constexpr const char* keySharedPref_RepeatLastCaptureFlags = "repeatLastCaptureFlag";
// Copied on first creation but without a registered default, unlike the other shortcuts here.
inline constexpr const char* keySharedPref_ToggleWebcamHotkeyCode = "toggleWebcamHotkeyCode";
inline constexpr const char* keySharedPref_ToggleWebcamHotkeyFlags = "toggleWebcamHotkeyFlag";

// Mobile connect: the server runs, its name, port and image size, and its state
// (VistrelSharedUserDefaults::ConnectState).
inline constexpr const char* keySharedPref_krvConnect = "krvConnect";
inline constexpr const char* keySharedPref_krvConnectFriendlyName = "krvConnectFriendlyName";
inline constexpr const char* keySharedPref_krvConnectPort = "krvConnectPort";
inline constexpr const char* keySharedPref_krvConnectFullSizeImages = "krvConnectFullSizeImages";
// Holds a ConnectState number; setVistrelConnectEnabled() sets it to 3 before it changes
// krvConnect.
inline constexpr const char* keySharedValue_VistrelConnectState = "VistrelConnectState";
