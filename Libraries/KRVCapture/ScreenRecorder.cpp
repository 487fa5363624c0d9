#include "Libraries/KRVCapture/ScreenRecorder.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"

#include <QPainter>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KRVCapture {

namespace {
constexpr const char* kDomain = "KRVCapture";
constexpr int kAudioChunkFrames = 441;       // 10 ms at 44.1 kHz
constexpr int kMonitorFragmentFrames = 8820; // 200 ms
} // namespace

// One source of the sound server, read in 10 ms pieces.
class PulseInput {
public:
    PulseInput(std::unique_ptr<AudioInput> input, AudioStreamDescription format)
        : m_input(std::move(input)), m_format(format) {}
    ~PulseInput() {
        if (m_stream)
            pa_simple_free(m_stream);
    }

    // `fragmentFrames`: how much the server gathers before it sends. A sink's monitor needs a
    // long one: PulseAudio's null sink delivers almost nothing to a monitor read below ~200 ms
    // (measured with parec: 20 ms gave 7 KB in two seconds, 200 ms all of it).
    bool open(const std::string& device, int fragmentFrames, Platform::Error* error) {
        pa_sample_spec spec{};
        spec.format = m_format.isFloat ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE;
        spec.rate = uint32_t(m_format.sampleRate);
        spec.channels = uint8_t(m_format.channelsPerFrame);
        pa_buffer_attr attributes{};
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(fragmentFrames) * m_format.bytesPerFrame;
        int code = 0;
        m_stream = pa_simple_new(nullptr, "VistrelRecorder", PA_STREAM_RECORD, device.c_str(),
                                 m_input->name().c_str(), &spec, nullptr, &attributes, &code);
        if (!m_stream)
            return Platform::fail(error, kDomain, 20,
                                  QStringLiteral("The audio input \"%1\" could not be opened: %2")
                                      .arg(QString::fromStdString(device), QString::fromUtf8(pa_strerror(code))));
        return true;
    }
    // Blocks for one piece; false when the stream failed.
    bool read(std::vector<std::byte>& buffer) {
        int code = 0;
        return pa_simple_read(m_stream, buffer.data(), buffer.size(), &code) >= 0;
    }
    AudioInput* input() const { return m_input.get(); }
    const AudioStreamDescription& format() const { return m_format; }

private:
    std::unique_ptr<AudioInput> m_input;
    AudioStreamDescription m_format;
    pa_simple* m_stream = nullptr;
};

ScreenRecorder::ScreenRecorder() = default;

ScreenRecorder::~ScreenRecorder() {
    if (state() == Recording || state() == Paused)
        stopRecording();
    m_inputs.clear();
}

bool ScreenRecorder::configure(const CaptureOptions& options, std::shared_ptr<CaptureHandlerFactory> factory,
                               Platform::Error* error) {
    if (m_prepared)
        return Platform::fail(error, kDomain, 10, QStringLiteral("The recording is already built"));
    const QSize pixels = options.screenRectInPixels();
    if (options.regionWidth <= 0 || options.regionHeight <= 0 || pixels.width() < 2 || pixels.height() < 2)
        return Platform::fail(error, kDomain, 11,
                              QStringLiteral("The recording area %1 x %2 is too small to record")
                                  .arg(options.regionWidth)
                                  .arg(options.regionHeight));
    if (options.frameRate < 1 || options.frameRate > 240)
        return Platform::fail(error, kDomain, 12,
                              QStringLiteral("The frame rate %1 is out of range").arg(options.frameRate));
    m_options = options;
    m_factory = std::move(factory);
    m_handler = m_factory->createScreenCaptureHandler(m_options);
    if (m_options.audioCaptureMode == 2)
        m_systemAudioHandler = m_factory->createSystemAudioCaptureHandler(m_options);
    if (!m_handler)
        return Platform::fail(error, kDomain, 13, QStringLiteral("The recording has no capture handler"));
    return true;
}

bool ScreenRecorder::prepareRecording(Platform::Error* error) {
    if (!m_handler)
        return Platform::fail(error, kDomain, 14, QStringLiteral("The recording is not built"));
    if (m_prepared)
        return true;
    auto connection = Platform::Display::XConnection::forDesktop(error);
    if (!connection)
        return false;
    m_grabber = std::make_shared<Platform::Display::XScreenGrabber>(connection);
    if (m_options.cursorCaptureMode == 1)
        m_cursorSource = std::make_shared<Platform::Display::XWindowServer>(connection);
    m_grabRect = m_options.screenRectInPoints();
    const QImage probe = m_grabber->grab(m_grabRect, error);
    if (probe.isNull())
        return false;
    m_grabber->prepare(m_grabRect.size());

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
        auto input = std::make_unique<PulseInput>(std::make_unique<AurixSystemAudioInput>("System Audio"), system);
        if (!input->open("@DEFAULT_MONITOR@", kMonitorFragmentFrames, error))
            return false;
        m_inputs.push_back(std::move(input));
    }
    for (const auto& input : m_inputs) {
        AVFoundationCaptureHandler* handler =
            dynamic_cast<AurixSystemAudioInput*>(input->input()) ? m_systemAudioHandler : m_handler;
        handler->addInput(input->input(), input->format());
    }
    if (!m_handler->openMovie(m_grabRect.size(), m_options.frameRate, !m_inputs.empty(), error))
        return false;
    Platform::log("Recording %d x %d pixels of the screen at %d frames per second with %d audio inputs",
                  m_handler->pixelSize().width(), m_handler->pixelSize().height(), m_options.frameRate,
                  int(m_inputs.size()));
    m_prepared = true;
    return true;
}

bool ScreenRecorder::startRecording(Platform::Error* error) {
    if (!m_prepared && !prepareRecording(error))
        return false;
    if (state() != Idle)
        return Platform::fail(error, kDomain, 15, QStringLiteral("The recording has already started"));
    {
        std::lock_guard lock(m_timeMutex);
        m_earlierSeconds = 0;
        m_segmentStart = Clock::now();
    }
    m_timeKeepingFrames.store(0);
    setState(Recording);
    m_grabThread = std::thread([this] { grabLoop(); });
    m_encodeThread = std::thread([this] { encodeLoop(); });
    for (const auto& input : m_inputs)
        m_audioThreads.emplace_back([this, in = input.get()] { audioLoop(in); });
    return true;
}

void ScreenRecorder::pauseRecording() {
    if (state() != Recording)
        return;
    {
        std::lock_guard lock(m_timeMutex);
        m_earlierSeconds += std::chrono::duration<double>(Clock::now() - m_segmentStart).count();
    }
    setState(Paused);
}

void ScreenRecorder::unpauseRecording() {
    if (state() != Paused)
        return;
    {
        std::lock_guard lock(m_timeMutex);
        m_segmentStart = Clock::now();
    }
    setState(Recording);
}

double ScreenRecorder::activeSeconds(Clock::time_point now) const {
    std::lock_guard lock(m_timeMutex);
    double seconds = m_earlierSeconds;
    if (state() == Recording)
        seconds += std::chrono::duration<double>(now - m_segmentStart).count();
    return seconds;
}

double ScreenRecorder::elapsedTime() const { return activeSeconds(Clock::now()); }

void ScreenRecorder::grabLoop() {
    const double period = 1.0 / m_options.frameRate;
    std::int64_t lastIndex = -1;
    while (!m_stopping.load()) {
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
        QImage image = m_grabber->grab(m_grabRect, &error);
        if (image.isNull()) {
            m_framesMissed.fetch_add(1);
            continue;
        }
        if (m_cursorSource)
            blendCursor(image);
        std::lock_guard lock(m_queueMutex);
        if (m_queue.size() >= kQueuedFrames) {
            m_framesMissed.fetch_add(1);
            continue;
        }
        m_queue.push_back(Frame{std::move(image), due});
        m_queueChanged.notify_one();
    }
    m_grabDone.store(true);
    m_queueChanged.notify_all();
}

void ScreenRecorder::blendCursor(QImage& image) {
    const auto cursor = m_cursorSource->cursorImage();
    if (!cursor)
        return;
    const QPoint at = cursor->position - cursor->hotSpot - m_grabRect.topLeft();
    if (!QRect(at, cursor->image.size()).intersects(image.rect()))
        return;
    QPainter painter(&image);
    painter.drawImage(at, cursor->image);
}

void ScreenRecorder::encodeLoop() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_grabDone.load(); });
            if (m_queue.empty())
                return;
            frame = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Platform::Error error;
        if (!m_handler->writeVideoFrame(frame.image.constBits(), frame.image.bytesPerLine(), frame.index, &error)) {
            failWith(error);
            return;
        }
        m_framesRecorded.fetch_add(1);
    }
}

void ScreenRecorder::audioLoop(PulseInput* input) {
    const AudioStreamDescription format = input->format();
    std::vector<std::byte> buffer(std::size_t(kAudioChunkFrames) * format.bytesPerFrame);
    AVFoundationCaptureHandler* handler =
        dynamic_cast<AurixSystemAudioInput*>(input->input()) ? m_systemAudioHandler : m_handler;
    while (!m_stopping.load()) {
        if (!input->read(buffer)) {
            failWith(Platform::Error{kDomain, 21, QStringLiteral("The sound server stopped delivering audio")});
            return;
        }
        // Paused audio is dropped, so the track resumes where it stopped.
        if (state() == Recording && !m_stopping.load()) {
            handler->audioEvent(input->input(), buffer.data(), buffer.size(), format);
            if (input == m_inputs.front().get())
                m_timeKeepingFrames.fetch_add(std::int64_t(buffer.size() / format.bytesPerFrame));
        }
    }
}

void ScreenRecorder::failWith(const Platform::Error& error) {
    setFailure(error);
    m_stopping.store(true);
    m_queueChanged.notify_all();
    // The recording stops where it failed; stopRecording finishes what was written.
    if (state() == Recording || state() == Paused)
        setState(Stopped);
}

bool ScreenRecorder::stopRecording(Platform::Error* error) {
    const bool wasRunning = m_grabThread.joinable();
    m_stopping.store(true);
    m_queueChanged.notify_all();
    if (m_grabThread.joinable())
        m_grabThread.join();
    m_grabDone.store(true);
    m_queueChanged.notify_all();
    if (m_encodeThread.joinable())
        m_encodeThread.join();
    for (auto& thread : m_audioThreads)
        thread.join();
    m_audioThreads.clear();
    if (state() == Recording || state() == Paused) {
        std::lock_guard lock(m_timeMutex);
        if (state() == Recording)
            m_earlierSeconds += std::chrono::duration<double>(Clock::now() - m_segmentStart).count();
    }
    // A loaded machine's sound server can deliver less than the time recorded, and the chunk
    // read while stopping is dropped: the track is filled with silence to the picture's length
    // so that the movie's sound does not end before its picture.
    if (wasRunning && m_prepared && !m_inputs.empty()) {
        PulseInput* timeKeeper = m_inputs.front().get();
        const AudioStreamDescription format = timeKeeper->format();
        AVFoundationCaptureHandler* handler =
            dynamic_cast<AurixSystemAudioInput*>(timeKeeper->input()) ? m_systemAudioHandler : m_handler;
        double recorded = 0;
        {
            std::lock_guard lock(m_timeMutex);
            recorded = m_earlierSeconds;
        }
        std::int64_t missing = std::llround(recorded * format.sampleRate) - m_timeKeepingFrames.load();
        if (handler && missing > 0) {
            std::vector<std::byte> silence(std::size_t(kAudioChunkFrames) * format.bytesPerFrame);
            while (missing > 0) {
                const std::int64_t frames = std::min<std::int64_t>(missing, kAudioChunkFrames);
                std::fill(silence.begin(), silence.end(), std::byte{0});
                handler->audioEvent(timeKeeper->input(), silence.data(), std::size_t(frames) * format.bytesPerFrame,
                                    format);
                missing -= frames;
            }
        }
    }
    bool ok = true;
    if (m_handler && m_prepared) {
        Platform::Error finishError;
        ok = m_handler->finishMovie(&finishError);
        if (!ok)
            Platform::fail(error, finishError);
        else if (wasRunning && m_factory)
            ok = m_factory->createRecordingScaleFactorFile(m_options.outputPath,
                                                           m_options.screenScale * double(m_options.scale), error);
    }
    m_prepared = false;
    if (state() != Stopped)
        setState(Stopped);
    const Platform::Error failed = failure();
    if (ok && !failed.isNull())
        return Platform::fail(error, failed);
    return ok;
}

} // namespace KRVCapture
