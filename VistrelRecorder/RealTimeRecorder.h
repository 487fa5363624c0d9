#pragma once

#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/Recorder.h"
#include "Platform/Core/Error.h"
#include "VistrelRecorder/KRVCaptureErrorHandler.h"
#include "VistrelRecorder/VistrelVideoCaptureHandler.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

struct CaptureDevice;

// Drives one screen recording: keeps its settings, turns them into the engine's options,
// has the engine recorder built and prepared, and starts, pauses, resumes, stops or cancels
// it. Every operation answers before a recording is prepared, with a neutral value.
class RealTimeRecorder {
public:
    // The level that stands for none: no recording, or a paused one.
    static constexpr double kNoLevel = -100000000.0;

    RealTimeRecorder();
    ~RealTimeRecorder();
    RealTimeRecorder(const RealTimeRecorder&) = delete;
    RealTimeRecorder& operator=(const RealTimeRecorder&) = delete;

    // "yyyy-MM-dd_HH-mm-ss" of now, in the "C" locale.
    static QString currentDateString();

    // The output becomes "<folder>/<date>.mp4", " (n)" added when that name is taken. A
    // folder that is missing or not writable is an error and changes nothing.
    bool setDirectoryURL(const QString& folder, Platform::Error* error = nullptr);
    KRVCapture::CaptureOptions baseCaptureOptions() const;
    // `rect` in y-up screen points; a null scale counts as 0, a null audio identifier as none.
    bool prepareRecording(const QRectF& rect, std::optional<double> scale, const QString& audioID,
                          bool captureCursor, bool muted, bool systemAudioEnabled,
                          bool systemAudioAvailable, Platform::Error* error = nullptr);
    bool createAndPrepareRecorder(const KRVCapture::CaptureOptions& options,
                                  Platform::Error* error = nullptr);

    bool startRecording(Platform::Error* error = nullptr);
    bool stopRecording(Platform::Error* error = nullptr);
    void cancelRecording();
    bool pauseRecording();
    void resumeRecording();

    bool muted() const { return m_muted; }
    void setMuted(bool muted);
    void mute();
    void unmute();
    void toggleMute() { setMuted(!m_muted); }
    bool systemAudioEnabled() const { return m_systemAudioEnabled; }
    void setSystemAudioEnabled(bool enabled);
    void toggleEnableSystemAudio() { setSystemAudioEnabled(!m_systemAudioEnabled); }

    bool isRecording() const;
    bool paused() const;
    double duration() const;
    double peakAudioLevel() const;
    double peakSystemAudioLevel() const;
    QList<CaptureDevice> audioDevices() const;
    QString videoURL() const { return m_filePath; }
    void enableCrashReporting() {}

    QRectF captureRect() const;
    void setCaptureRect(const QRectF& rect);
    int fps() const { return m_fps; }
    void setFps(int fps) { m_fps = fps; }
    QString audioDeviceID() const;
    std::shared_ptr<KRVCapture::Recorder> engineRecorder() const { return m_recorder; }
    VistrelVideoCaptureHandler* handler() const { return m_handler; }

    // The recorder's setting that keeps the desktop's screen-cast permission between
    // recordings under Wayland.
    static constexpr const char* kScreenCastRestoreTokenKey = "VistrelScreenCastRestoreToken";

private:
    // Under Wayland: the desktop's screen-cast session, started once for this recorder with
    // the token of the last one, so the desktop asks the person only the first time.
    bool startScreenCast(bool captureCursor, Platform::Error* error);

    std::shared_ptr<KRVCapture::Recorder> m_recorder;
    VistrelVideoCaptureHandler* m_handler = nullptr;
    std::shared_ptr<KRVCaptureErrorHandler> m_errorHandler;
    mutable std::mutex m_mutex; // the rectangle and the device as wholes
    QRectF m_captureRect{0, 0, 1024, 768};
    int m_fps = 30;
    QString m_audioDeviceID;
    QString m_filePath;
    bool m_muted = false;
    bool m_systemAudioEnabled = false;
    // The output path names a file this process wrote; only such a file is ever deleted.
    bool m_wroteOutput = false;
    std::shared_ptr<Platform::Display::ScreenCastSession> m_screenCast;
    bool m_screenCastCursor = false;
};
