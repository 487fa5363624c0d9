#pragma once

#include "Platform/Core/Error.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// The capture helper's end of one recorder process: the child it starts for a recording and
// the remote object that child serves. Every call waits at most its time-out; a call that
// fails or times out answers none (or false), and the caller counts the recorder as lost.
class RecorderLink {
public:
    struct Events {
        // The recorder says its server is registered (the launched notification).
        std::function<void()> announced;
        // The child ended while it was held (never after terminate()).
        std::function<void()> ended;
        // The sound server's system audio is taken by another program.
        std::function<void()> systemAudioInUse;
        // The recording stopped by itself: the movie could not be written for want of room.
        std::function<void()> diskFull;
        // The recording stopped by itself: the desktop stopped sharing the screen.
        std::function<void()> shareEnded;
    };

    // What a connect attempt found.
    enum class ConnectResult { Connected, NotYet, Impostor };

    static constexpr std::chrono::milliseconds kCallTimeout{5000};
    // Stopping finishes the movie file, which may take long for a long recording; preparing
    // under Wayland waits for the person's answer to the desktop's sharing dialog.
    static constexpr std::chrono::milliseconds kStopTimeout{60000};

    virtual ~RecorderLink() = default;

    // Starts the recorder as a child with `arguments`; false when it could not be started.
    virtual bool launch(const QStringList& arguments, Events events) = 0;
    // Connects to the server registered under `name`, accepted only when the child owns it.
    virtual ConnectResult connect(const QString& name) = 0;
    virtual bool isConnected() const = 0;
    // Ends the child (it finishes what it wrote) and drops the connection; no `ended` follows.
    virtual void terminate() = 0;

    virtual bool setDirectoryURL(const QString& folder) = 0;
    virtual bool enableCrashReporting() = 0;
    // `rect` in y-up global points, as the recorder's protocol reads rectangles. The
    // recorder's own reason when it cannot record (the desktop would not share the screen)
    // goes to `error`.
    virtual bool prepareRecording(const QRectF& rect, double scale, const QString& audioID,
                                  bool captureCursor, bool muted, bool systemAudioEnabled,
                                  bool systemAudioAvailable, Platform::Error* error = nullptr) = 0;
    virtual bool startRecording() = 0;
    // The recorder's own reason when it could not finish the movie (a full disk) goes to
    // `error`; a lost recorder leaves it null.
    virtual bool stopRecording(Platform::Error* error = nullptr) = 0;
    virtual bool cancelRecording() = 0;
    // True when paused afterwards, false when the engine failed to pause, none when lost.
    virtual std::optional<bool> pauseRecording() = 0;
    virtual bool resumeRecording() = 0;
    virtual bool setMuted(bool muted) = 0;
    virtual bool setSystemAudioEnabled(bool enabled) = 0;
    virtual std::optional<bool> isRecording() = 0;
    virtual std::optional<double> duration() = 0;
    // The movie being written, a local path; empty when the recorder has none.
    virtual std::optional<QString> videoPath() = 0;

    // Polls that never stall the panels: the answer arrives later on the main thread, none
    // when the call failed.
    virtual void durationAsync(std::function<void(std::optional<double>)> done) = 0;
    // Microphone and system-audio peaks in decibels.
    virtual void peakLevelsAsync(
        std::function<void(std::optional<double> microphone, std::optional<double> systemAudio)>
            done) = 0;
};
