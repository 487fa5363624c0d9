#pragma once

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/CaptureOptions.h"
#include "Libraries/KRVCapture/Recorder.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>

namespace Platform::Display {
class InputMonitor;
class ScreenCastGrabber;
class ScreenGrabber;
class XScreenGrabber;
class XWindowServer;
struct CursorImage;
} // namespace Platform::Display

namespace KRVCapture {

class LeftOutWindows;
class PulseInput;
class RecordingMetaData;

// The engine: the screen through MIT-SHM on X11, or the desktop's screen-cast stream under
// Wayland, read on its own thread, frames due on a monotonic
// clock at the frame rate (a grab that is late skips its slot, which counts as missed, so
// timing stays true), converted on a second thread behind a bounded queue and encoded on a
// third; the microphone and the system audio through the sound server, each on a main-loop
// thread of its own, stamped with the time they were heard.
class ScreenRecorder : public Recorder {
public:
    // Frames waiting for conversion, at most this many and this many bytes (but two): a
    // full queue drops the newest grab as missed. Each one holds a shared-memory segment of
    // the grabber's, so a large screen's queue is counted in bytes.
    static constexpr std::size_t kQueuedFrames = 6;
    static constexpr std::size_t kQueuedBytes = std::size_t(64) << 20;
    static std::size_t queueLimit(QSize framePixels);
    // Converted pictures waiting for the encoder: a quarter second of them, at most this many
    // and this many bytes (but three). A picture is made only while every one made before
    // waits for the encoder, so a recording that keeps up holds a few; the encoder's first
    // half second, in which it makes and first touches all of its own frames and runs slower
    // than the frame rate, is ridden out here instead of filling the queue of grabs.
    static constexpr std::size_t kMostPictures = 16;
    static constexpr std::size_t kPictureBytes = std::size_t(96) << 20;
    static std::size_t pictureLimit(QSize videoPixels, int frameRate);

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
    // Of the missed frames, those grabbed in time that found the queue full.
    std::int64_t framesDroppedAtQueue() const { return m_framesDroppedAtQueue.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        QImage image;
        std::int64_t index = 0;
    };
    // The frames' source: the X root, or the desktop's screen-cast stream.
    bool prepareXGrab(Platform::Error* error);
    bool prepareScreenCast(Platform::Error* error);
    void grabLoop();
    void convertLoop();
    void encodeLoop();
    MP4CaptureHandler* handlerFor(const PulseInput& input) const;
    void blendCursor(QImage& image, const Platform::Display::CursorImage& cursor);
    void failWith(const Platform::Error& error);
    // The desktop stopped sharing: the recording ends there, as a stop would end it.
    void endWithTheShare();
    // The desktop's input stops reaching the metadata.
    void stopListening();
    double activeSeconds(Clock::time_point now) const;
    void closeSegment(Clock::time_point now);
    // The recording's time of a moment; false when it fell in a pause or after the end.
    bool recordingTimeOf(Clock::time_point moment, double* seconds) const;

    CaptureOptions m_options;
    std::shared_ptr<CaptureHandlerFactory> m_factory;
    MP4CaptureHandler* m_handler = nullptr;
    MP4CaptureHandler* m_systemAudioHandler = nullptr;
    // What each frame is grabbed from: the X grabber, or the screen-cast stream.
    std::shared_ptr<Platform::Display::ScreenGrabber> m_source;
    std::shared_ptr<Platform::Display::ScreenCastGrabber> m_cast;
    std::shared_ptr<Platform::Display::XScreenGrabber> m_grabber;
    std::shared_ptr<Platform::Display::XWindowServer> m_cursorSource;
    std::unique_ptr<LeftOutWindows> m_leftOut;
    QRect m_grabRect;
    std::vector<std::unique_ptr<PulseInput>> m_inputs;
    // The metadata's handlers and, while the recording runs, what listens to the desktop for
    // them (made at prepare, so that a failure on any thread finds it).
    std::unique_ptr<RecordingMetaData> m_metaData;
    std::unique_ptr<Platform::Display::InputMonitor> m_inputMonitor;
    bool m_prepared = false;

    mutable std::mutex m_timeMutex;
    double m_earlierSeconds = 0;
    Clock::time_point m_segmentStart;
    bool m_segmentOpen = false;
    // The stretches recorded so far: when each began and ended, and the recording's time at
    // its start.
    struct Segment {
        Clock::time_point start, end;
        double recordingStart = 0;
    };
    std::vector<Segment> m_segments;
    std::atomic<bool> m_audioOpen{false};
    std::mutex m_audioMutex;
    std::condition_variable m_audioArrived;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Frame> m_queue;
    std::size_t m_queueLimit = kQueuedFrames;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_grabDone{false};
    // Pictures converted for the encoder, and the ones free to convert into (those the
    // encoder gave back first, then the ones not yet made).
    struct Converted {
        Platform::Media::MoviePicture picture;
        std::int64_t index = 0;
    };
    std::deque<Converted> m_converted;
    std::deque<Platform::Media::MoviePicture> m_freePictures;
    bool m_convertDone = false;
    bool m_encodeDone = false;
    std::atomic<std::int64_t> m_framesRecorded{0};
    std::atomic<std::int64_t> m_framesMissed{0};
    std::atomic<std::int64_t> m_framesDroppedAtQueue{0};
    std::thread m_grabThread;
    std::thread m_convertThread;
    std::thread m_encodeThread;
};

} // namespace KRVCapture
