#include "Libraries/KRVCapture/ScreenRecorder.h"

#include "Libraries/KRVCapture/LeftOutWindows.h"
#include "Libraries/KRVCapture/RecordingMetaData.h"
#include "Libraries/KRVMetaData/MP4MetaData.h"
#include "Platform/Core/Log.h"
#include "Platform/Display/InputMonitor.h"
#include "Platform/Display/ScreenCastGrabber.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"

#include <QPainter>

#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace KRVCapture {

namespace {
constexpr const char* kDomain = "KRVCapture";
constexpr int kAudioChunkFrames = 441;        // 10 ms at 44.1 kHz
constexpr int kMonitorFragmentFrames = 8820;  // 200 ms
constexpr std::size_t kDeliveryFrames = 4096; // the most handed on at once
} // namespace

// One source of the sound server, read on the threaded main loop of its own connection. Each
// run it delivers is stamped with the latency the server reports for its first frame, which
// is negative for a sink's monitor when the sink has rendered its sound ahead of playing it.
class PulseInput {
public:
    // The run's frames, and how long before now its first frame was heard.
    using Delivery = std::function<void(void* data, std::size_t length, double secondsAgo)>;

    PulseInput(std::unique_ptr<AudioInput> input, AudioStreamDescription format)
        : m_input(std::move(input)), m_format(format),
          m_buffer(kDeliveryFrames *
                   std::size_t(std::max<std::uint32_t>(format.bytesPerFrame, 1))) {}
    ~PulseInput() { close(); }

    // `fragmentFrames`: how much the server gathers before it sends. A sink's monitor needs a
    // long one: PulseAudio's null sink delivers almost nothing to a monitor read below ~200 ms
    // (measured with parec: 20 ms gave 7 KB in two seconds, 200 ms all of it).
    bool open(const std::string& device, int fragmentFrames, Platform::Error* error) {
        const auto failed = [&](const char*) {
            const QString reason = QString::fromUtf8(
                pa_strerror(m_context ? pa_context_errno(m_context) : PA_ERR_UNKNOWN));
            close();
            return Platform::fail(error, kDomain, 20,
                                  QStringLiteral("The audio input \"%1\" could not be opened: %2")
                                      .arg(QString::fromStdString(device), reason));
        };
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return failed("no main loop");
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "VistrelRecorder");
        if (!m_context)
            return failed("no context");
        pa_context_set_state_callback(m_context, &PulseInput::contextChanged, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            return failed("no connection");
        pa_threaded_mainloop_lock(m_loop);
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return failed("no thread");
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(m_loop);
                return failed("no connection");
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        pa_sample_spec spec{};
        spec.format = m_format.isFloat ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
        spec.rate = uint32_t(m_format.sampleRate);
        spec.channels = uint8_t(m_format.channelsPerFrame);
        m_stream = pa_stream_new(m_context, m_input->name().c_str(), &spec, nullptr);
        if (!m_stream) {
            pa_threaded_mainloop_unlock(m_loop);
            return failed("no stream");
        }
        pa_stream_set_state_callback(m_stream, &PulseInput::streamChanged, this);
        pa_stream_set_read_callback(m_stream, &PulseInput::readable, this);
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(fragmentFrames) * m_format.bytesPerFrame;
        const auto flags = pa_stream_flags_t(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record(m_stream, device.c_str(), &attributes, flags) < 0) {
            pa_threaded_mainloop_unlock(m_loop);
            return failed("no record stream");
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY)
                break;
            if (!PA_STREAM_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(m_loop);
                return failed("no record stream");
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return true;
    }

    // Audio flows to `delivery` on the main loop's thread; `lost` is told once when the
    // stream fails.
    void start(Delivery delivery, std::function<void()> lost) {
        pa_threaded_mainloop_lock(m_loop);
        m_delivery = std::move(delivery);
        m_lost = std::move(lost);
        pa_threaded_mainloop_unlock(m_loop);
    }
    // Nothing is delivered once this returns.
    void stop() {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        m_delivery = nullptr;
        m_lost = nullptr;
        pa_threaded_mainloop_unlock(m_loop);
    }
    void close() {
        if (m_loop)
            pa_threaded_mainloop_stop(m_loop);
        if (m_stream) {
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }
    AudioInput* input() const { return m_input.get(); }
    const AudioStreamDescription& format() const { return m_format; }
    // The recording's time up to which this input has delivered; negative before it has.
    double covered() const { return m_covered.load(); }
    void noteCovered(double seconds) { m_covered.store(std::max(m_covered.load(), seconds)); }

private:
    static void contextChanged(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseInput*>(self)->m_loop, 0);
    }
    static void streamChanged(pa_stream* stream, void* me) {
        auto* self = static_cast<PulseInput*>(me);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->m_lost) {
            auto lost = std::move(self->m_lost);
            self->m_lost = nullptr;
            lost();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }
    static void readable(pa_stream* stream, std::size_t, void* me) {
        auto* self = static_cast<PulseInput*>(me);
        const std::size_t frameBytes = std::max<std::uint32_t>(self->m_format.bytesPerFrame, 1);
        const double rate = self->m_format.sampleRate;
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t length = 0;
            if (pa_stream_peek(stream, &data, &length) < 0 || length == 0)
                return;
            // The latency is that of the first frame not yet read: the one peeked at.
            pa_usec_t latency = 0;
            int negative = 0;
            double ago = 0;
            if (pa_stream_get_latency(stream, &latency, &negative) >= 0)
                ago = (negative ? -1.0 : 1.0) * double(latency) / 1e6;
            // A hole (no data) is skipped: the stamps of what follows place it.
            if (data && self->m_delivery) {
                const auto* bytes = static_cast<const std::byte*>(data);
                for (std::size_t done = 0; done + frameBytes <= length;) {
                    const std::size_t n =
                        std::min(self->m_buffer.size(), (length - done) / frameBytes * frameBytes);
                    // A copy, since a muted input is zeroed in place and the server's block is
                    // shared.
                    std::memcpy(self->m_buffer.data(), bytes + done, n);
                    self->m_delivery(self->m_buffer.data(), n,
                                     ago - double(done / frameBytes) / rate);
                    done += n;
                }
            }
            pa_stream_drop(stream);
        }
    }

    std::unique_ptr<AudioInput> m_input;
    AudioStreamDescription m_format;
    std::vector<std::byte> m_buffer;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    Delivery m_delivery;
    std::function<void()> m_lost;
    std::atomic<double> m_covered{-1};
};

ScreenRecorder::ScreenRecorder() = default;

ScreenRecorder::~ScreenRecorder() {
    if (state() == Recording || state() == Paused)
        stopRecording();
    stopListening();
    m_inputs.clear();
}

bool ScreenRecorder::configure(const CaptureOptions& options,
                               std::shared_ptr<CaptureHandlerFactory> factory,
                               Platform::Error* error) {
    if (m_prepared)
        return Platform::fail(error, kDomain, 10, QStringLiteral("The recording is already built"));
    const QSize pixels = options.screenRectInPixels();
    if (options.regionWidth <= 0 || options.regionHeight <= 0 || pixels.width() < 2 ||
        pixels.height() < 2)
        return Platform::fail(error, kDomain, 11,
                              QStringLiteral("The recording area %1 x %2 is too small to record")
                                  .arg(options.regionWidth)
                                  .arg(options.regionHeight));
    if (options.frameRate < 1 || options.frameRate > 240)
        return Platform::fail(
            error, kDomain, 12,
            QStringLiteral("The frame rate %1 is out of range").arg(options.frameRate));
    m_options = options;
    m_factory = std::move(factory);
    m_handler = m_factory->createScreenCaptureHandler(m_options);
    if (m_options.audioCaptureMode == 2)
        m_systemAudioHandler = m_factory->createSystemAudioCaptureHandler(m_options);
    if (!m_handler)
        return Platform::fail(error, kDomain, 13,
                              QStringLiteral("The recording has no capture handler"));
    return true;
}

bool ScreenRecorder::prepareRecording(Platform::Error* error) {
    if (!m_handler)
        return Platform::fail(error, kDomain, 14, QStringLiteral("The recording is not built"));
    if (m_prepared)
        return true;
    if (m_options.screenCast) {
        if (!prepareScreenCast(error))
            return false;
    } else if (!prepareXGrab(error)) {
        return false;
    }

    if (!m_options.audioDeviceUniqueID.empty()) {
        AudioStreamDescription mic;
        mic.sampleRate = m_options.audioSampleRate > 0 ? m_options.audioSampleRate : 44100;
        mic.channelsPerFrame = m_options.audioChannels > 0 ? uint32_t(m_options.audioChannels) : 1;
        mic.bitsPerChannel = 16;
        mic.isFloat = false;
        mic.bytesPerFrame = 2 * mic.channelsPerFrame;
        auto input = std::make_unique<PulseInput>(std::make_unique<AudioInput>("Microphone"), mic);
        if (!input->open(m_options.audioDeviceUniqueID, kAudioChunkFrames, error))
            return false;
        m_inputs.push_back(std::move(input));
    }
    if (m_systemAudioHandler) {
        AudioStreamDescription system;
        system.channelsPerFrame = 2;
        system.bitsPerChannel = 32;
        system.isFloat = true;
        system.bytesPerFrame = 8;
        auto input = std::make_unique<PulseInput>(
            std::make_unique<AurixSystemAudioInput>("System Audio"), system);
        if (!input->open("@DEFAULT_MONITOR@", kMonitorFragmentFrames, error))
            return false;
        m_inputs.push_back(std::move(input));
    }
    for (const auto& input : m_inputs)
        handlerFor(*input)->addInput(input->input(), input->format());
    if (!m_handler->openMovie(m_grabRect.size(), m_options.frameRate, !m_inputs.empty(),
                              m_options.encoderPreset, error))
        return false;
    m_metaData = std::make_unique<RecordingMetaData>(
        *m_factory, m_grabRect, m_handler->pixelSize(),
        m_options.screenScale * double(m_options.scale), m_options.metaDataCaptureMode == 1);
    if (m_metaData->wantsInput())
        m_inputMonitor = std::make_unique<Platform::Display::XInputMonitor>(
            std::chrono::milliseconds(std::max(1, 1000 / m_options.frameRate)));
    Platform::log(
        "Recording %d x %d pixels of the screen at %d frames per second with %d audio inputs",
        m_handler->pixelSize().width(), m_handler->pixelSize().height(), m_options.frameRate,
        int(m_inputs.size()));
    m_prepared = true;
    return true;
}

bool ScreenRecorder::prepareXGrab(Platform::Error* error) {
    auto connection = Platform::Display::XConnection::forDesktop(error);
    if (!connection)
        return false;
    m_grabber = std::make_shared<Platform::Display::XScreenGrabber>(connection);
    m_source = m_grabber;
    if (m_options.cursorCaptureMode == 1)
        m_cursorSource = std::make_shared<Platform::Display::XWindowServer>(connection);
    m_grabRect = m_options.screenRectInPoints();
    const QImage probe = m_grabber->grab(m_grabRect, error);
    if (probe.isNull())
        return false;
    if (m_options.leftOutProcess > 0) {
        auto pictures = std::make_shared<Platform::Display::XWindowServer>(connection);
        pictures->startRedirection();
        // Where no window lies under a left-out one, the desktop's own background; the first
        // grab where the server cannot give that.
        QImage desktop = pictures->desktopBackground(m_grabRect);
        if (desktop.size() != m_grabRect.size())
            desktop = probe.copy();
        m_leftOut = std::make_unique<LeftOutWindows>(
            std::make_shared<Platform::Display::XWindowServer>(connection), std::move(pictures),
            m_options.leftOutProcess, m_grabRect, std::move(desktop));
    }
    // Every queued frame holds a segment, and the encoder reads no alpha.
    m_queueLimit = queueLimit(m_grabRect.size());
    m_grabber->setSpareSegments(int(m_queueLimit) + 2);
    m_grabber->setOpaqueAlpha(false);
    // A grab, one queued and one converting: what the queue holds while the converted
    // pictures absorb a slow encoder, made before the first frame.
    m_grabber->prepare(m_grabRect.size(), 3);
    return true;
}

bool ScreenRecorder::prepareScreenCast(Platform::Error* error) {
    // The desktop draws the pointer into the frames or sends it beside them; the grabber
    // draws it in the latter case. A Wayland desktop composes the recording's controls into
    // the stream like any window: no client can keep its windows out of it.
    auto cast = Platform::Display::ScreenCastGrabber::connect(
        m_options.screenCast, m_options.cursorCaptureMode == 1, error);
    if (!cast)
        return false;
    // A desktop sends a frame when the screen changes and at the start; one that sends none
    // has shared nothing the recording could show.
    if (!cast->waitForFrame(std::chrono::seconds(20), error))
        return false;
    m_grabRect = m_options.screenRectInPoints();
    if (cast->grab(m_grabRect, error).isNull())
        return false;
    m_cast = cast;
    m_source = std::move(cast);
    m_queueLimit = queueLimit(m_grabRect.size());
    return true;
}

std::size_t ScreenRecorder::queueLimit(QSize framePixels) {
    const std::size_t frameBytes = std::size_t(std::max(framePixels.width(), 1)) *
                                   std::size_t(std::max(framePixels.height(), 1)) * 4;
    return std::clamp<std::size_t>(kQueuedBytes / frameBytes, 2, kQueuedFrames);
}

std::size_t ScreenRecorder::pictureLimit(QSize videoPixels, int frameRate) {
    // yuv420p: a byte of luma per pixel and two quarter-size chroma planes.
    const std::size_t pictureBytes = std::size_t(std::max(videoPixels.width(), 1)) *
                                     std::size_t(std::max(videoPixels.height(), 1)) * 3 / 2;
    const std::size_t quarterSecond = std::size_t(std::max(frameRate, 1) + 3) / 4;
    return std::clamp<std::size_t>(std::min(kPictureBytes / pictureBytes, quarterSecond), 3,
                                   kMostPictures);
}

bool ScreenRecorder::startRecording(Platform::Error* error) {
    if (!m_prepared && !prepareRecording(error))
        return false;
    if (state() != Idle)
        return Platform::fail(error, kDomain, 15,
                              QStringLiteral("The recording has already started"));
    {
        std::lock_guard lock(m_timeMutex);
        m_earlierSeconds = 0;
        m_segmentStart = Clock::now();
        m_segmentOpen = true;
        m_segments.clear();
        m_segments.push_back({m_segmentStart, Clock::time_point::max(), 0.0});
    }
    if (m_leftOut)
        m_leftOut->start();
    setState(Recording);
    m_grabThread = std::thread([this] { grabLoop(); });
    {
        std::lock_guard lock(m_queueMutex);
        m_converted.clear();
        m_freePictures.clear();
        for (std::size_t i = pictureLimit(m_handler->pixelSize(), m_options.frameRate); i > 0; --i)
            m_freePictures.emplace_back();
        m_convertDone = m_encodeDone = false;
    }
    m_convertThread = std::thread([this] { convertLoop(); });
    m_encodeThread = std::thread([this] { encodeLoop(); });
    if (m_inputMonitor) {
        RecordingMetaData* metaData = m_metaData.get();
        Platform::Error listenError;
        const bool listening = m_inputMonitor->start(
            [this, metaData](const Platform::Display::InputEvent& event) {
                double at = 0;
                metaData->inputEvent(event, recordingTimeOf(event.when, &at)
                                                ? std::optional<double>(at)
                                                : std::nullopt);
            },
            &listenError);
        // The picture and the sound go on without the pointer's and the keys' streams.
        if (!listening)
            Platform::log("The recording's pointer and keys are not followed: %s",
                          qPrintable(listenError.message));
    }
    m_audioOpen.store(true);
    for (const auto& input : m_inputs) {
        MP4CaptureHandler* handler = handlerFor(*input);
        PulseInput* in = input.get();
        in->start(
            [this, in, handler](void* data, std::size_t length, double secondsAgo) {
                if (!m_audioOpen.load())
                    return;
                // Placed by when it was heard, which for a source that hands over long blocks
                // is well before now; audio heard while paused is dropped, so the track
                // resumes where it stopped.
                const auto heard = Clock::now() - std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(secondsAgo));
                double at = 0;
                if (!recordingTimeOf(heard, &at))
                    return;
                handler->timedAudioEvent(in->input(), data, length, in->format(), at);
                {
                    std::lock_guard lock(m_audioMutex); // so that stopping does not miss it
                    in->noteCovered(at + double(length / in->format().bytesPerFrame) /
                                             in->format().sampleRate);
                }
                m_audioArrived.notify_all();
            },
            [this] {
                failWith(Platform::Error{
                    kDomain, 21, QStringLiteral("The sound server stopped delivering audio")});
            });
    }
    return true;
}

void ScreenRecorder::pauseRecording() {
    if (state() != Recording)
        return;
    closeSegment(Clock::now());
    setState(Paused);
}

void ScreenRecorder::unpauseRecording() {
    if (state() != Paused)
        return;
    double resumedAt = 0, leftOut = 0;
    {
        std::lock_guard lock(m_timeMutex);
        m_segmentStart = Clock::now();
        m_segmentOpen = true;
        if (!m_segments.empty())
            leftOut = std::chrono::duration<double>(m_segmentStart - m_segments.back().end).count();
        resumedAt = m_earlierSeconds;
        m_segments.push_back({m_segmentStart, Clock::time_point::max(), m_earlierSeconds});
    }
    if (m_metaData)
        m_metaData->resumed(resumedAt, leftOut);
    setState(Recording);
}

void ScreenRecorder::closeSegment(Clock::time_point now) {
    std::lock_guard lock(m_timeMutex);
    if (!m_segmentOpen)
        return;
    m_earlierSeconds += std::chrono::duration<double>(now - m_segmentStart).count();
    m_segmentOpen = false;
    if (!m_segments.empty())
        m_segments.back().end = now;
}

bool ScreenRecorder::recordingTimeOf(Clock::time_point moment, double* seconds) const {
    std::lock_guard lock(m_timeMutex);
    if (m_segments.empty())
        return false;
    if (moment < m_segments.front().start) { // before the start: the mixer drops it
        *seconds = std::chrono::duration<double>(moment - m_segments.front().start).count();
        return true;
    }
    for (auto it = m_segments.rbegin(); it != m_segments.rend(); ++it) {
        if (moment >= it->start) {
            if (moment >= it->end)
                return false; // paused or stopped
            *seconds =
                it->recordingStart + std::chrono::duration<double>(moment - it->start).count();
            return true;
        }
    }
    return false;
}

double ScreenRecorder::activeSeconds(Clock::time_point now) const {
    std::lock_guard lock(m_timeMutex);
    double seconds = m_earlierSeconds;
    if (m_segmentOpen)
        seconds += std::chrono::duration<double>(now - m_segmentStart).count();
    return seconds;
}

double ScreenRecorder::elapsedTime() const {
    return activeSeconds(Clock::now());
}

void ScreenRecorder::grabLoop() {
    const double period = 1.0 / m_options.frameRate;
    std::int64_t lastIndex = -1;
    while (!m_stopping.load()) {
        // Frames after the share ended would repeat its last picture until the person
        // noticed and pressed Stop.
        if (m_cast && m_cast->ended()) {
            endWithTheShare();
            break;
        }
        if (state() != Recording) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const double now = activeSeconds(Clock::now());
        const std::int64_t due = std::int64_t(std::floor(now / period));
        if (due <= lastIndex) {
            // Sleep until the next slot of the recording's own clock.
            const double wait = double(lastIndex + 1) * period - now;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.05)));
            continue;
        }
        if (due > lastIndex + 1)
            m_framesMissed.fetch_add(due - lastIndex - 1);
        lastIndex = due;
        Platform::Error error;
        // The pointer's picture is asked for first and read after the grab: one wait on the
        // server for both.
        const quint32 cursorRequest = m_cursorSource ? m_cursorSource->requestCursorImage() : 0;
        QImage image = m_source->grab(m_grabRect, &error);
        const auto cursor =
            cursorRequest ? m_cursorSource->cursorImageReply(cursorRequest) : std::nullopt;
        if (image.isNull()) {
            m_framesMissed.fetch_add(1);
            continue;
        }
        if (m_leftOut)
            m_leftOut->apply(image);
        if (cursor)
            blendCursor(image, *cursor);
        std::lock_guard lock(m_queueMutex);
        if (m_queue.size() >= m_queueLimit) {
            m_framesMissed.fetch_add(1);
            m_framesDroppedAtQueue.fetch_add(1);
            continue;
        }
        m_queue.push_back(Frame{std::move(image), due});
        m_queueChanged.notify_all();
    }
    m_grabDone.store(true);
    m_queueChanged.notify_all();
}

void ScreenRecorder::blendCursor(QImage& image, const Platform::Display::CursorImage& cursor) {
    const QPoint at = cursor.position - cursor.hotSpot - m_grabRect.topLeft();
    if (!QRect(at, cursor.image.size()).intersects(image.rect()))
        return;
    QPainter painter(&image);
    painter.drawImage(at, cursor.image);
}

void ScreenRecorder::convertLoop() {
    for (;;) {
        Frame frame;
        Platform::Media::MoviePicture picture;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_grabDone.load(); });
            if (m_queue.empty())
                break;
            frame = std::move(m_queue.front());
            m_queue.pop_front();
            m_queueChanged.wait(lock, [this] { return !m_freePictures.empty() || m_encodeDone; });
            if (m_encodeDone)
                break;
            picture = std::move(m_freePictures.front());
            m_freePictures.pop_front();
        }
        Platform::Error error;
        if (!m_handler->convertVideoFrame(frame.image.constBits(), frame.image.bytesPerLine(),
                                          picture, &error)) {
            failWith(error);
            break;
        }
        frame.image = QImage(); // its segment goes back to the grabber now
        std::lock_guard lock(m_queueMutex);
        m_converted.push_back(Converted{std::move(picture), frame.index});
        m_queueChanged.notify_all();
    }
    std::lock_guard lock(m_queueMutex);
    m_convertDone = true;
    m_queueChanged.notify_all();
}

void ScreenRecorder::encodeLoop() {
    for (;;) {
        Converted item;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_converted.empty() || m_convertDone; });
            if (m_converted.empty())
                break;
            item = std::move(m_converted.front());
            m_converted.pop_front();
        }
        Platform::Error error;
        if (!m_handler->writeVideoPicture(item.picture, item.index, &error)) {
            failWith(error);
            break;
        }
        m_framesRecorded.fetch_add(1);
        std::lock_guard lock(m_queueMutex);
        m_freePictures.push_front(std::move(item.picture));
        m_queueChanged.notify_all();
    }
    std::lock_guard lock(m_queueMutex);
    m_encodeDone = true;
    m_queueChanged.notify_all();
}

MP4CaptureHandler* ScreenRecorder::handlerFor(const PulseInput& input) const {
    return dynamic_cast<AurixSystemAudioInput*>(input.input()) ? m_systemAudioHandler : m_handler;
}

void ScreenRecorder::stopListening() {
    if (m_inputMonitor)
        m_inputMonitor->stop();
}

void ScreenRecorder::failWith(const Platform::Error& error) {
    setFailure(error);
    closeSegment(Clock::now());
    stopListening();
    m_stopping.store(true);
    m_queueChanged.notify_all();
    { std::lock_guard lock(m_audioMutex); }
    m_audioArrived.notify_all();
    // The recording stops where it failed; stopRecording finishes what was written.
    if (state() == Recording || state() == Paused)
        setState(Stopped);
}

void ScreenRecorder::endWithTheShare() {
    Platform::log("The desktop stopped sharing the screen: the recording ends with what it "
                  "recorded until then");
    closeSegment(Clock::now());
    stopListening();
    m_stopping.store(true);
    m_queueChanged.notify_all();
    setShareEnded();
    if (state() == Recording || state() == Paused)
        setState(Stopped);
}

bool ScreenRecorder::stopRecording(Platform::Error* error) {
    const bool wasRunning = m_grabThread.joinable();
    // The recording ends now; the picture's last frame and the sound's end are of this moment.
    closeSegment(Clock::now());
    stopListening();
    m_stopping.store(true);
    m_queueChanged.notify_all();
    if (m_grabThread.joinable())
        m_grabThread.join();
    m_grabDone.store(true);
    m_queueChanged.notify_all();
    if (m_convertThread.joinable())
        m_convertThread.join();
    if (m_encodeThread.joinable())
        m_encodeThread.join();
    double recorded = 0;
    {
        std::lock_guard lock(m_timeMutex);
        recorded = m_earlierSeconds;
    }
    // A source that hands its sound over in long blocks still holds the recording's last
    // moments: it is given the wait of the mix to deliver them. One that never delivered
    // (a suspended sink) is not waited for.
    if (wasRunning && m_audioOpen.load()) {
        const auto deadline =
            Clock::now() + std::chrono::milliseconds(AudioInputMixer::kWaitFrames * 1000LL /
                                                     AudioInputMixer::kSampleRate);
        std::unique_lock lock(m_audioMutex);
        m_audioArrived.wait_until(lock, deadline, [&] {
            return std::all_of(m_inputs.begin(), m_inputs.end(), [&](const auto& input) {
                const double covered = input->covered();
                return covered < 0 || covered >= recorded || !failure().isNull();
            });
        });
    }
    m_audioOpen.store(false);
    for (const auto& input : m_inputs)
        input->stop();
    // The sound is made as long as the picture: where the sound server delivered less than
    // the time recorded (a loaded machine, a suspended sink), the track ends in silence.
    if (wasRunning && m_prepared && !m_inputs.empty()) {
        m_handler->finishAudio(recorded);
        if (m_systemAudioHandler && m_systemAudioHandler != m_handler)
            m_systemAudioHandler->finishAudio(recorded);
    }
    bool ok = true;
    if (m_handler && m_prepared) {
        Platform::Error finishError;
        ok = m_handler->finishMovie(&finishError);
        if (!ok)
            Platform::fail(error, finishError);
        else if (wasRunning && m_metaData) {
            const KRVMetaData::Status status = KRVMetaData::MP4MetaData::appendMetaData(
                m_options.outputPath, m_metaData->streams());
            if (!status.ok())
                ok = Platform::fail(error, kDomain, 16, QString::fromStdString(status.message()));
        }
    }
    if (m_metaData)
        m_metaData->discard();
    m_prepared = false;
    if (state() != Stopped)
        setState(Stopped);
    // The write that stopped the recording is the answer, not what it made fail after it
    // (the metadata's append on the same full disk).
    const Platform::Error failed = failure();
    if (!failed.isNull())
        return Platform::fail(error, failed);
    return ok;
}

} // namespace KRVCapture
