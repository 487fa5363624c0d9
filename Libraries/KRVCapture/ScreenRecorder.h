#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/Recorder.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <thread>

namespace Platform::Display {
class XScreenGrabber;
class XWindowServer;
} // namespace Platform::Display

namespace KRVCapture {

class PulseInput;

// The engine on X11: the screen through MIT-SHM on its own thread, frames due on a monotonic
// clock at the frame rate (a grab that is late skips its slot, which counts as missed, so
// timing stays true), converted and encoded on another thread behind a bounded queue; the
// microphone and the system audio through the sound server, each on a thread of its own.
class ScreenRecorder : public Recorder {
public:
    // Frames waiting for the encoder; a full queue drops the newest grab as missed.
    static constexpr std::size_t kQueuedFrames = 6;

    ScreenRecorder();
    ~ScreenRecorder() override;

    bool configure(const CaptureOptions& options, std::shared_ptr<CaptureHandlerFactory> factory,
                   Platform::Error* error) override;
    bool prepareRecording(Platform::Error* error = nullptr) override;
    bool startRecording(Platform::Error* error = nullptr) override;
    void pauseRecording() override;
    void unpauseRecording() override;
    bool stopRecording(Platform::Error* error = nullptr) override;
    double elapsedTime() const override;

    std::int64_t framesRecorded() const { return m_framesRecorded.load(); }
    std::int64_t framesMissed() const { return m_framesMissed.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        QImage image;
        std::int64_t index = 0;
    };
    void grabLoop();
    void encodeLoop();
    void audioLoop(PulseInput* input);
    void blendCursor(QImage& image);
    void failWith(const Platform::Error& error);
    double activeSeconds(Clock::time_point now) const;

    CaptureOptions m_options;
    std::shared_ptr<CaptureHandlerFactory> m_factory;
    AVFoundationCaptureHandler* m_handler = nullptr;
    AVFoundationCaptureHandler* m_systemAudioHandler = nullptr;
    std::shared_ptr<Platform::Display::XScreenGrabber> m_grabber;
    std::shared_ptr<Platform::Display::XWindowServer> m_cursorSource;
    QRect m_grabRect;
    std::vector<std::unique_ptr<PulseInput>> m_inputs;
    // Frames of the time-keeping input (the first) handed on while recording, so that stopping
    // can make the sound as long as the picture when the sound server fell behind.
    std::atomic<std::int64_t> m_timeKeepingFrames{0};
    bool m_prepared = false;

    mutable std::mutex m_timeMutex;
    double m_earlierSeconds = 0;
    Clock::time_point m_segmentStart;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Frame> m_queue;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_grabDone{false};
    std::atomic<std::int64_t> m_framesRecorded{0};
    std::atomic<std::int64_t> m_framesMissed{0};
    std::thread m_grabThread;
    std::thread m_encodeThread;
    std::vector<std::thread> m_audioThreads;
};

} // namespace KRVCapture
