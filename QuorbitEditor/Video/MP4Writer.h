#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/Composition.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Re-encodes a composition (a movie's tracks with its cuts) into an MPEG-4 file: H.264 at
// the first video track's presentation size and frame rate, AAC 128 kbit/s, 44.1 kHz
// stereo, the index before the media. The file is written beside the destination and
// renamed over it only once it is whole, so a failed or cancelled write leaves whatever was
// there (the source itself, for a save in place) untouched.
class MP4Writer {
public:
    enum Status : quint32 {
        kStatusStarted = 0,
        kStatusProgress = 1,  // percentageCompleted has moved
        kStatusFinishing = 2, // every sample is written; the file is being finished
        kStatusFinished = 3,  // ended; error() tells how
    };
    // Called on the thread that changes the status: status 0 on the caller's, the others on
    // the writer's own.
    using StatusHandler = std::function<void(quint32 status)>;
    static constexpr const char* kErrorDomain = "com.Korvane.Vistrel";

    MP4Writer();
    ~MP4Writer(); // cancels a running write and waits for it

    // Mixes every audio track into one (both of the editor's callers do); otherwise the first
    // and the second audio track are written as two tracks, a third and later left out.
    void setMixAudioTracks(bool mix) { m_mixAudioTracks = mix; }
    bool mixAudioTracks() const { return m_mixAudioTracks; }

    // Starts the write and returns at once; without a composition or a path it does nothing
    // at all (no status). One write at a time: a second start while one runs is refused.
    bool writeAsset(std::shared_ptr<const Platform::Media::Composition> composition,
                    const QString& path, StatusHandler handler);
    // Stops a running write: it ends with status 3 and a cancellation error, nothing is left
    // at the destination and no status follows that one.
    void cancel();
    // Waits until the running write has ended (at once without one).
    void waitUntilFinished();

    quint32 status() const { return m_status; }
    double percentageCompleted() const { return m_progress; }
    Platform::Error error() const;
    bool completedSuccessfully() const { return m_status == kStatusFinished && error().isNull(); }
    bool isCancelled() const { return m_cancelled; }

private:
    void run(std::shared_ptr<const Platform::Media::Composition> composition, QString path);
    void setStatus(quint32 status);

    bool m_mixAudioTracks = false;
    std::atomic<quint32> m_status{kStatusStarted};
    std::atomic<double> m_progress{0.0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_running{false};
    mutable std::mutex m_mutex; // the error and the handler
    Platform::Error m_error;
    StatusHandler m_handler;
    std::thread m_thread;
};
