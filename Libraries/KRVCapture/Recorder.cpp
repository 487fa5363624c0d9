/*
 * Hands out recorders, and mixes and writes the sound that goes with their pictures.
 * Recorder::create yields an installed maker's recorder or a ScreenRecorder, and state changes
 * reach observers through setState. Audio enters AudioInputMixer through the receiveAudioSamples
 * overloads, is converted per input to stereo float, summed in a ring by place, and leaves in time
 * order through emitUpTo to the output handler. The mixer's public calls take its mutex, while
 * receive, place, finalEnd and emitUpTo rely on the caller holding it. The factories at the end
 * decide which metadata handlers exist, a null one meaning none.
 */
#include "Libraries/KRVCapture/Recorder.h"

#include "Libraries/KRVCapture/CaptureHandlers.h"
#include "Libraries/KRVCapture/ScreenRecorder.h"
#include "Libraries/KRVMetaData/Uuid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace KRVCapture {

namespace {
constexpr const char* kDomain = "KRVCapture";

// The mutex and the maker are function-local statics, so they are constructed on first use and
// installMaker also works during static initialisation.
std::mutex& makerMutex() {
    static std::mutex mutex;
    return mutex;
}
Recorder::Maker& installedMaker() {
    static Recorder::Maker maker;
    return maker;
}
} // namespace

// Recorder

std::shared_ptr<Recorder> Recorder::create() {
    {
        // The lock covers the maker's run as well as the lookup, so a maker must not call create
        // or installMaker itself.
        std::lock_guard lock(makerMutex());
        if (installedMaker())
            return installedMaker()();
    }
    return std::make_shared<ScreenRecorder>();
}

void Recorder::installMaker(Maker maker) {
    std::lock_guard lock(makerMutex());
    installedMaker() = std::move(maker);
}

Recorder::~Recorder() = default;

// Only a weak reference is kept, so attaching does not prolong the observer's life. An observer
// attached twice is told twice, and one attached late is not told the current state.
void Recorder::attachObserver(std::weak_ptr<Observer> observer) {
    std::lock_guard lock(m_mutex);
    m_observers.push_back(std::move(observer));
}

void Recorder::setState(int state) {
    // Stored before anyone is told, so an observer that reads state() from its update sees this
    // value or a later one.
    m_state.store(state, std::memory_order_release);
    // Strong references are gathered under the lock and called after it is released. That keeps
    // each observer alive through its update and lets it call attachObserver or failure, which
    // take the same mutex. Expired entries are erased on the way.
    std::vector<std::shared_ptr<Observer>> live;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_observers.begin(); it != m_observers.end();) {
            if (auto observer = it->lock()) {
                live.push_back(std::move(observer));
                ++it;
            } else {
                it = m_observers.erase(it);
            }
        }
    }
    for (const auto& observer : live)
        observer->observerUpdate();
}

Platform::Error Recorder::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void Recorder::setFailure(const Platform::Error& error) {
    std::lock_guard lock(m_mutex);
    // The first error wins: later ones are dropped, so failure() keeps reporting what went wrong
    // first.
    if (m_failure.isNull())
        m_failure = error;
}

// CaptureOptions

QRect CaptureOptions::screenRectInPoints() const {
    // A non-empty native rectangle is returned as it is, without applying screenScale.
    if (!nativeRect.isEmpty())
        return nativeRect;
    // A zero or negative scale counts as 1. Flooring rounds towards minus infinity, also for
    // origins left of or above zero: at scale 1.5 an origin of 15 gives 22, and one of -15 gives
    // -23.
    const double s = screenScale > 0 ? screenScale : 1.0;
    return QRect(int(std::floor(regionOriginX * s)), int(std::floor(regionOriginY * s)),
                 int(std::floor(regionWidth * s)), int(std::floor(regionHeight * s)));
}

// Works from the region alone and ignores nativeRect. Both scales multiply: a region 640.5 wide
// with screenScale 2 and scale 1 gives 1281, which becomes 1280.
QSize CaptureOptions::screenRectInPixels() const {
    const double s = (screenScale > 0 ? screenScale : 1.0) * double(scale);
    const auto even = [](double value) {
        const qint64 whole = qint64(std::floor(value));
        // Rounds down to an even number and limits it to 0 to 65536. A negative size ends at 0: -3
        // % 2 is -1 in C++, so -3 becomes -2 and is then clamped.
        return int(std::clamp<qint64>(whole - whole % 2, 0, 1 << 16));
    };
    return QSize(even(regionWidth * s), even(regionHeight * s));
}

// RecorderBuilder

bool RecorderBuilder::build(const std::shared_ptr<Recorder>& recorder,
                            const CaptureOptions& options,
                            std::shared_ptr<CaptureHandlerFactory> factory,
                            Platform::Error* error) {
    if (!recorder || !factory)
        return Platform::fail(error, kDomain, 1,
                              QStringLiteral("No recorder or handler factory to build"));
    return recorder->configure(options, std::move(factory), error);
}

// SampleBuffer

std::size_t SampleBuffer::totalSize() const {
    std::size_t total = 0;
    for (const auto& piece : pieces)
        total += piece.size();
    return total;
}

// AudioInputMixer

struct AudioInputMixer::Lane {
    // Serves only as the key by which arriving audio finds its lane, apart from its name in an
    // error message.
    AudioInput* input = nullptr;
    AudioStreamDescription format;
    SwrContext* converter = nullptr;
    std::vector<float> converted; // one buffer's worth, stereo
    // Counted in output frames at kSampleRate on the timeline shared by the lanes, not in the
    // input's own rate.
    std::int64_t next = 0;        // where the input's next frame goes
    bool started = false;

    // The lane owns its converter. swr_free accepts a null context, so a lane whose allocation
    // failed can be destroyed too.
    ~Lane() { swr_free(&converter); }
};

AudioInputMixer::AudioInputMixer(std::shared_ptr<AudioOutputHandler> output)
    : m_output(std::move(output)),
      m_ring(2 * std::size_t(kWaitFrames + 2 * kMaxFramesPerBuffer), 0.0f) {}

// Defined here because Lane is complete only in this file, and destroying the lanes needs the
// complete type.
AudioInputMixer::~AudioInputMixer() = default;

// Register an input once, before its audio arrives: the receivers stop at the first lane that
// matches, and audio of an unregistered input is dropped. A lane that has delivered nothing still
// counts in finalEnd, so it holds the mix back by up to kWaitFrames.
bool AudioInputMixer::addInput(AudioInput* input, const AudioStreamDescription& format,
                               Platform::Error* error) {
    // The accepted formats are the packed ones, with channels interleaved, which is why receive
    // passes a single plane to the converter.
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    if (format.isFloat && format.bitsPerChannel == 32)
        sampleFormat = AV_SAMPLE_FMT_FLT;
    else if (!format.isFloat && format.bitsPerChannel == 16)
        sampleFormat = AV_SAMPLE_FMT_S16;
    else if (!format.isFloat && format.bitsPerChannel == 32)
        sampleFormat = AV_SAMPLE_FMT_S32;
    if (sampleFormat == AV_SAMPLE_FMT_NONE || format.channelsPerFrame < 1 ||
        format.channelsPerFrame > 8 || format.sampleRate < 8000 || format.sampleRate > 192000)
        return Platform::fail(error, kDomain, 2,
                              QStringLiteral("The audio format of \"%1\" cannot be mixed")
                                  .arg(QString::fromStdString(input ? input->name() : "")));
    auto lane = std::make_unique<Lane>();
    lane->input = input;
    lane->format = format;
    AVChannelLayout in{};
    av_channel_layout_default(&in, int(format.channelsPerFrame));
    AVChannelLayout out{};
    av_channel_layout_default(&out, 2);
    const int result = swr_alloc_set_opts2(&lane->converter, &out, AV_SAMPLE_FMT_FLT, kSampleRate,
                                           &in, sampleFormat, int(format.sampleRate), 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // A mono microphone is heard at full level on both sides, not 3 dB down.
    if (result >= 0 && format.channelsPerFrame == 1) {
        const double both[2] = {1.0, 1.0};
        // The matrix has to be set between allocation and swr_init, as an initialised context no
        // longer takes one. It holds one gain per output channel for the single input channel.
        swr_set_matrix(lane->converter, both, 1);
    }
    if (result < 0 || swr_init(lane->converter) < 0)
        return Platform::fail(error, kDomain, 3, QStringLiteral("No audio converter"));
    // Counted in floats, two per frame. The 256 extra frames leave room for output the resampler
    // held back from earlier calls.
    lane->converted.resize(2 * (kMaxFramesPerBuffer + 256));
    // The lock is taken only now, so setting up a converter does not hold up audio already flowing
    // from other inputs.
    std::lock_guard lock(m_mutex);
    m_lanes.push_back(std::move(lane));
    return true;
}

int AudioInputMixer::inputCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_lanes.size());
}

std::int64_t AudioInputMixer::framesWritten() const {
    std::lock_guard lock(m_mutex);
    return m_written;
}

// Audio without a time is laid directly behind the input's previous run, or at frame 0 if it is
// the first.
void AudioInputMixer::receiveAudioSamples(AudioInput* input, const void* data, std::size_t length,
                                          const AudioStreamDescription& format) {
    std::lock_guard lock(m_mutex);
    for (auto& lane : m_lanes) {
        if (lane->input == input) {
            receive(*lane, data, length, format, lane->next, false);
            return;
        }
    }
}

void AudioInputMixer::receiveAudioSamples(AudioInput* input, const void* data, std::size_t length,
                                          const AudioStreamDescription& format,
                                          double startSeconds) {
    // An infinite or NaN time cannot be turned into a frame number, so the run is treated as
    // having none. This must come before the lock, since the other overload takes it itself.
    if (!std::isfinite(startSeconds))
        return receiveAudioSamples(input, data, length, format);
    std::lock_guard lock(m_mutex);
    for (auto& lane : m_lanes) {
        if (lane->input == input) {
            receive(*lane, data, length, format, std::llround(startSeconds * kSampleRate), true);
            return;
        }
    }
}

// The lock is taken anew for each piece, so other inputs may be mixed in between. The pieces still
// join up, because each starts at the lane's next frame. The result is true even if the input is
// unknown.
bool AudioInputMixer::receiveAudioSamples(AudioInput* input, const SampleBuffer& buffer) {
    for (const auto& piece : buffer.pieces)
        receiveAudioSamples(input, piece.data(), piece.size(), buffer.format);
    return true;
}

// Needs m_mutex held. The format serves only to count frames here, since the converter was set up
// in addInput, so it must match the one given there.
void AudioInputMixer::receive(Lane& lane, const void* data, std::size_t length,
                              const AudioStreamDescription& format, std::int64_t start,
                              bool stamped) {
    if (!data || length == 0 || format.bytesPerFrame == 0 || m_finished)
        return;
    // A stamped run follows the input's previous audio unless the two disagree by more than
    // the timing's jitter: then frames were lost (or the stamp jumped), and the stamp holds.
    if (stamped && lane.started && std::llabs(start - lane.next) <= kResyncFrames)
        start = lane.next;
    else if (stamped && lane.started && start < lane.next)
        start = lane.next; // never over audio of its own already laid down
    lane.next = start;
    lane.started = true;
    // Bytes that do not fill a whole frame are ignored: 4100 bytes at 8 per frame give 512 frames,
    // and the last 4 are dropped.
    std::size_t frames = length / format.bytesPerFrame;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (frames > 0) {
        // Long runs go through in slices, because both the conversion buffer and the ring are of
        // fixed size. place advances lane.next, so each slice follows the one before.
        const int take = int(std::min<std::size_t>(frames, kMaxFramesPerBuffer / 2));
        uint8_t* outPlanes[] = {reinterpret_cast<uint8_t*>(lane.converted.data())};
        const uint8_t* inPlanes[] = {bytes};
        // The result may differ from take, as the resampler changes the rate and keeps some input
        // back. Output that does not fit stays inside the converter until the next call. When
        // nothing comes out, nothing is placed and lane.next stays put.
        const int made =
            swr_convert(lane.converter, outPlanes, int(lane.converted.size() / 2), inPlanes, take);
        if (made > 0)
            place(lane, lane.converted.data(), std::size_t(made));
        bytes += std::size_t(take) * format.bytesPerFrame;
        frames -= std::size_t(take);
    }
}

std::int64_t AudioInputMixer::finalEnd() const {
    // Everything every input has covered is final, and so is what lies the wait behind the
    // furthest input.
    std::int64_t covered = m_furthest;
    for (const auto& lane : m_lanes)
        covered = std::min(covered, lane->next);
    // With a wait of 100 frames and the furthest input at 1000, a second input at 950 makes 950
    // final. If it is stuck at 600, the limit is 900, so a silent input cannot stall the mix.
    return std::max(covered, m_furthest - kWaitFrames);
}

// Adds one converted run to the ring at lane.next. Needs m_mutex held.
void AudioInputMixer::place(Lane& lane, const float* frames, std::size_t count) {
    std::int64_t at = lane.next;
    const std::int64_t end = at + std::int64_t(count);
    // Has to be raised before the emit below: the limit then accounts for this run's end, which
    // leaves at most kWaitFrames unwritten frames up to it, fewer than the ring holds. lane.next
    // still marks the run's start, so only the wait can push the output past it.
    m_furthest = std::max(m_furthest, end);
    // Makes room for this run: afterwards it lies within the wait of what is written.
    emitUpTo(finalEnd());
    if (end > m_written) {
        if (at < m_written) { // the part that comes too late is dropped
            // For a run from 900 to 1100 with 1000 already written, 200 floats are skipped and the
            // last 100 frames are mixed. A run that ends at or before m_written is dropped whole,
            // yet lane.next still moves on below.
            frames += 2 * (m_written - at);
            at = m_written;
        }
        const std::size_t capacity = m_ring.size() / 2;
        // Frame numbers map to slots by remainder: in a ring of 1000 frames, frame 2500 lies in
        // slot 500. The loop then wraps by hand.
        std::size_t slot = std::size_t(at % std::int64_t(capacity));
        for (std::int64_t i = at; i < end; ++i) {
            // Samples are added, not stored, so inputs covering the same frame sum up. This relies
            // on emitUpTo having cleared the slot after its last use.
            m_ring[2 * slot] += frames[0];
            m_ring[2 * slot + 1] += frames[1];
            frames += 2;
            if (++slot == capacity)
                slot = 0;
        }
    }
    // Only now does this lane count as covering the run, which may make more of the mix final, so
    // a second emit follows.
    lane.next = end;
    emitUpTo(finalEnd());
}

// Writes out the frames from m_written up to end, and does nothing if they are already written.
// Frames no input has filled go out as silence, which keeps the output continuous.
void AudioInputMixer::emitUpTo(std::int64_t end) {
    const std::size_t capacity = m_ring.size() / 2;
    while (m_written < end) {
        const std::size_t slot = std::size_t(m_written % std::int64_t(capacity));
        // Each pass stops at the end, at the ring's edge or at the largest buffer, whichever comes
        // first. In a ring of 1000 with 900 written and an end of 1100, a limit of 256 gives two
        // passes of 100, from slot 900 and then from slot 0.
        const std::size_t n = std::size_t(std::min<std::int64_t>(
            {end - m_written, std::int64_t(capacity - slot), std::int64_t(kMaxFramesPerBuffer)}));
        float* run = m_ring.data() + 2 * slot;
        // Limited only here, once the inputs are summed, so a loud input can still be offset by
        // another before anything is cut.
        for (std::size_t i = 0; i < 2 * n; ++i)
            run[i] = std::clamp(run[i], -1.0f, 1.0f);
        if (m_output)
            m_output->writeMixedAudio(run, int(n));
        // Cleared for the next lap, since place adds to whatever the slot holds. Without it, old
        // sound would return one ring length later.
        std::fill(run, run + 2 * n, 0.0f);
        m_written += std::int64_t(n);
    }
}

void AudioInputMixer::finish(double seconds) {
    std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    // Pads with silence if the inputs fell short of this time. Audio placed beyond it is not sent
    // out, but frames already written stay, even if they pass it. A negative time counts as 0.
    emitUpTo(std::llround(std::max(0.0, seconds) * kSampleRate));
    // From here on receive ignores what still arrives, and a second finish has no effect.
    m_finished = true;
}

// MP4CaptureHandler

MP4CaptureHandler::MP4CaptureHandler(std::string outputPath, std::string tempFolderPath,
                                     QSize pixelSize, std::uint32_t handlerValue, float scale,
                                     std::uint32_t audioFormatId)
    : m_outputPath(std::move(outputPath)), m_tempFolderPath(std::move(tempFolderPath)),
      m_pixelSize(pixelSize), m_handlerValue(handlerValue), m_scale(scale),
      m_audioFormatId(audioFormatId) {}

MP4CaptureHandler::~MP4CaptureHandler() = default;

// The constructor only stores its arguments; the writer is opened here. Pictures arrive at
// sourceSize and the movie has m_pixelSize, so the two may differ.
bool MP4CaptureHandler::openMovie(const QSize& sourceSize, int frameRate, bool withAudio,
                                  const std::string& encoderPreset, Platform::Error* error) {
    Platform::Media::MovieSettings settings;
    settings.videoSize = m_pixelSize;
    settings.sourceSize = sourceSize;
    settings.frameRate = frameRate;
    settings.audio = withAudio;
    // An empty preset leaves the default of MovieSettings in force.
    if (!encoderPreset.empty())
        settings.preset = QString::fromStdString(encoderPreset);
    // Measured against ffmpeg's x11grab: libx264's own choice of threads (one and a half per
    // core) holds ~730 MB at 1080p30 and ~1.6 GB at 2880 x 1800; four threads and a lookahead
    // of five frames keep 1080p30 under 300 MB without missing frames, and the threads grow
    // with the pixels per second so that 2880 x 1800 at 60 keeps up.
    const double pixelsPerSecond =
        double(m_pixelSize.width()) * m_pixelSize.height() * std::max(frameRate, 1);
    // 1920 x 1080 at 30 is 62.2 million pixels per second, which rounds to 2 and is raised to 4;
    // 2880 x 1800 at 60 is 311 million and gives 12. The product is formed in double, so large
    // sizes cannot overflow an int.
    settings.encoderThreads = std::clamp(int(std::lround(pixelsPerSecond / 25e6)), 4, 16);
    settings.lookaheadFrames = 5;
    return m_writer.open(QString::fromStdString(m_outputPath), settings, error);
}

bool MP4CaptureHandler::writeVideoFrame(const uchar* bgra, qsizetype bytesPerLine,
                                        std::int64_t frameIndex, Platform::Error* error) {
    return m_writer.writeVideoFrame(bgra, bytesPerLine, frameIndex, error);
}

// Conversion takes no frame index; it is given when the picture is passed to writeVideoPicture.
bool MP4CaptureHandler::convertVideoFrame(const uchar* bgra, qsizetype bytesPerLine,
                                          Platform::Media::MoviePicture& picture,
                                          Platform::Error* error) {
    return m_writer.convertVideoFrame(bgra, bytesPerLine, picture, error);
}

bool MP4CaptureHandler::writeVideoPicture(Platform::Media::MoviePicture& picture,
                                          std::int64_t frameIndex, Platform::Error* error) {
    return m_writer.writeVideoPicture(picture, frameIndex, error);
}

bool MP4CaptureHandler::finishMovie(Platform::Error* error) {
    // A movie that is not open counts as finished, so stopping before openMovie succeeded is no
    // error.
    if (!m_writer.isOpen())
        return true;
    return m_writer.finish(error);
}

// The audio calls do nothing at this level, and the retained form still reports success.
void MP4CaptureHandler::addInput(AudioInput*, const AudioStreamDescription&) {}
void MP4CaptureHandler::audioEvent(AudioInput*, void*, std::size_t, const AudioStreamDescription&) {
}
bool MP4CaptureHandler::retainedAudioEvent(AudioInput*, SampleBuffer&) {
    return true;
}
void MP4CaptureHandler::timedAudioEvent(AudioInput* input, void* data, std::size_t length,
                                        const AudioStreamDescription& format, double) {
    // The time is dropped here and the samples take the same way as untimed ones.
    audioEvent(input, data, length, format);
}
void MP4CaptureHandler::finishAudio(double) {}

// The first failed write sets m_failed, and later audio is then discarded without trying again.
// The mixer gets no result back and carries on counting frames. Relaxed order is enough, since the
// flag publishes no other data.
void MP4AudioOutputHandler::writeMixedAudio(const float* samples, int frames) {
    if (!m_handler.writer().isOpen() || m_failed.load(std::memory_order_relaxed))
        return;
    if (!m_handler.writer().writeAudio(samples, frames))
        m_failed.store(true, std::memory_order_relaxed);
}

// CaptureHandlerFactory

std::shared_ptr<FrontMostWindowHandler>
CaptureHandlerFactory::createFrontMostWindowHandler(const std::string&) {
    // The base factory answers null to every request, which callers take as a stream that is not
    // recorded. A derived factory needs to supply only the handlers it wants.
    return nullptr;
}
std::shared_ptr<KRVMPresentationDataHandler>
CaptureHandlerFactory::createPresentationDataHandler(const std::string&) {
    return nullptr;
}
std::shared_ptr<CursorLocationHandler>
CaptureHandlerFactory::createCursorLocationHandler(const std::string&) {
    return nullptr;
}
std::shared_ptr<CursorActionHandler>
CaptureHandlerFactory::createCursorActionHandler(const std::string&) {
    return nullptr;
}
std::shared_ptr<KeyStrokeHandler>
CaptureHandlerFactory::createKeyStrokeHandler(const std::string&) {
    return nullptr;
}
std::shared_ptr<MetaDataCaptureHandler>
CaptureHandlerFactory::createRecordingScaleFactorFile(const QRect&, double, const std::string&) {
    return nullptr;
}
std::shared_ptr<MetaDataCaptureHandler>
CaptureHandlerFactory::createRecordingRegionFile(const QRect&, const std::string&) {
    return nullptr;
}
std::shared_ptr<MetaDataCaptureHandler>
CaptureHandlerFactory::createSystemDataFile(const std::vector<std::string>&, const std::string&) {
    return nullptr;
}
std::shared_ptr<RecordingCutTimeHandler>
CaptureHandlerFactory::createRecordingCutTimeHandler(const std::string&) {
    return nullptr;
}

// DefaultMetaDataCaptureHandlerFactory

std::shared_ptr<FrontMostWindowHandler>
DefaultMetaDataCaptureHandlerFactory::createFrontMostWindowHandler(const std::string& name) {
    // Here each request gets a real handler under the name the caller chose.
    return std::make_shared<FrontMostWindowHandler>(name);
}
std::shared_ptr<KRVMPresentationDataHandler>
DefaultMetaDataCaptureHandlerFactory::createPresentationDataHandler(const std::string& name) {
    return KRVMPresentationDataHandler::create({}, name);
}
std::shared_ptr<CursorLocationHandler>
DefaultMetaDataCaptureHandlerFactory::createCursorLocationHandler(const std::string& name) {
    return std::make_shared<CursorLocationHandler>(name);
}
std::shared_ptr<CursorActionHandler>
DefaultMetaDataCaptureHandlerFactory::createCursorActionHandler(const std::string& name) {
    return std::make_shared<CursorActionHandler>(name);
}
std::shared_ptr<KeyStrokeHandler>
DefaultMetaDataCaptureHandlerFactory::createKeyStrokeHandler(const std::string& name) {
    return std::make_shared<KeyStrokeHandler>(name);
}
std::shared_ptr<MetaDataCaptureHandler>
DefaultMetaDataCaptureHandlerFactory::createRecordingScaleFactorFile(const QRect&, double scale,
                                                                     const std::string& name) {
    // Only the scale is stored; the rectangle is not used.
    return std::make_shared<MetaDataFileHandler>(name, KRVMetaData::recordingScaleUUID(), scale);
}
std::shared_ptr<MetaDataCaptureHandler>
DefaultMetaDataCaptureHandlerFactory::createRecordingRegionFile(const QRect& rect,
                                                                const std::string& name) {
    // Stored as origin and size, not as two corners.
    return std::make_shared<MetaDataFileHandler>(
        name, MetaDataStreams::recordingRegion(),
        KRVMetaData::Rect(rect.x(), rect.y(), rect.width(), rect.height()));
}
std::shared_ptr<MetaDataCaptureHandler>
DefaultMetaDataCaptureHandlerFactory::createSystemDataFile(const std::vector<std::string>& facts,
                                                           const std::string& name) {
    return std::make_shared<MetaDataFileHandler>(name, MetaDataStreams::systemData(),
                                                 KRVMetaData::StringList(facts));
}
std::shared_ptr<RecordingCutTimeHandler>
DefaultMetaDataCaptureHandlerFactory::createRecordingCutTimeHandler(const std::string& name) {
    return std::make_shared<RecordingCutTimeHandler>(name);
}

} // namespace KRVCapture
