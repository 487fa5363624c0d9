#include "QuorbitEditor/Video/MoviePlayer.h"

#include "Platform/Media/AssetReader.h"
#include "QuorbitEditor/Video/MovieSoundOutput.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

using Platform::Media::Composition;
using Platform::Media::MediaTime;
using Platform::Media::MediaType;

// Reads pictures ahead of the clock on a thread of its own. A seek empties the queue and
// restarts reading at the picture showing at the new time; what was read for an earlier
// seek never reaches the queue.
class MoviePlayer::Decoder {
public:
    struct Frame {
        QImage image;
        double seconds = 0;
        quint64 generation = 0;
    };
    enum class State { Opening, Open, Failed };

    Decoder(std::shared_ptr<const Composition> composition,
            std::shared_ptr<Platform::Media::VideoComposition> videoComposition,
            double durationSeconds, QSize outputSize)
        : m_composition(std::move(composition)), m_videoComposition(std::move(videoComposition)),
          m_duration(durationSeconds), m_outputSize(outputSize) {
        m_thread = std::thread([this] { run(); });
    }
    ~Decoder() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    State state() const {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    Platform::Error error() const {
        std::lock_guard lock(m_mutex);
        return m_error;
    }
    // A decode error after opening: reading stopped on the last good picture.
    bool stoppedByError() const {
        std::lock_guard lock(m_mutex);
        return m_readError;
    }
    void seek(const MediaTime& time, quint64 generation) {
        {
            std::lock_guard lock(m_mutex);
            m_seek = time;
            m_generation = generation;
            m_queue.clear();
        }
        m_wake.notify_all();
    }
    // The first queued picture of the generation (older ones dropped), without taking it.
    std::optional<Frame> front(quint64 generation) {
        std::lock_guard lock(m_mutex);
        while (!m_queue.empty() && m_queue.front().generation != generation)
            m_queue.pop_front();
        if (m_queue.empty())
            return std::nullopt;
        return m_queue.front();
    }
    void popFront() {
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty())
                m_queue.pop_front();
        }
        m_wake.notify_all();
    }

private:
    void open() {
        if (m_videoComposition) {
            m_frameDuration = m_videoComposition->frameDuration().seconds();
            if (!(m_frameDuration > 0))
                m_frameDuration = 1.0 / 30;
            return;
        }
        // Sound alone: the clock runs, no picture shows.
        const auto tracks = m_composition->tracksWithMediaType(MediaType::Video);
        if (!tracks.empty())
            m_reader =
                std::make_unique<Platform::Media::VideoTrackReader>(*tracks.front(), m_outputSize);
    }
    // The next picture for the current read; none at the end or on a failure.
    std::optional<Frame> read() {
        if (m_videoComposition) {
            const double seconds = double(m_gifIndex) * m_frameDuration;
            if (seconds >= m_duration)
                return std::nullopt;
            ++m_gifIndex;
            Platform::Error error;
            QImage image =
                m_videoComposition->renderAndWait(MediaTime::fromSeconds(seconds, 600), &error);
            if (image.isNull()) {
                std::lock_guard lock(m_mutex);
                m_readError = true;
                m_error = error;
                return std::nullopt;
            }
            return Frame{std::move(image), seconds, 0};
        }
        if (!m_reader)
            return std::nullopt;
        auto sample = m_reader->next();
        if (!sample) {
            if (!m_reader->error().isNull()) {
                std::lock_guard lock(m_mutex);
                m_readError = true;
                m_error = m_reader->error();
            }
            return std::nullopt;
        }
        return Frame{std::move(sample->image), sample->time.seconds(), 0};
    }
    void startAt(const MediaTime& time) {
        if (m_videoComposition) {
            // The picture showing at the time: the last one starting at or before it.
            m_gifIndex =
                std::max<qint64>(0, qint64(std::floor(time.seconds() / m_frameDuration + 1e-9)));
            if (double(m_gifIndex) * m_frameDuration >= m_duration)
                m_gifIndex =
                    std::max<qint64>(0, qint64(std::ceil(m_duration / m_frameDuration)) - 1);
            return;
        }
        if (!m_reader)
            return;
        // At the end the last picture shows: the one showing just before it.
        MediaTime target = time;
        const double end = m_duration;
        if (time.seconds() >= end)
            target = MediaTime::fromSeconds(std::max(0.0, end - 0.0005), 90000);
        if (!m_reader->seek(target))
            m_reader->seek(MediaTime::zero());
    }
    void run() {
        open();
        // Open once the first picture was read; a movie whose first read fails is no movie.
        bool first = true;
        bool atEnd = false;
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            m_wake.wait(lock, [&] {
                return m_stop || m_seek || (!atEnd && int(m_queue.size()) < kQueueLength);
            });
            if (m_stop)
                break;
            if (m_seek) {
                const MediaTime target = *m_seek;
                m_seek.reset();
                atEnd = false;
                lock.unlock();
                startAt(target);
                lock.lock();
                continue;
            }
            const quint64 generation = m_generation;
            lock.unlock();
            std::optional<Frame> frame = read();
            lock.lock();
            if (first) {
                first = false;
                m_state = frame || !m_readError ? State::Open : State::Failed;
                if (m_state == State::Failed)
                    break;
            }
            if (!frame) {
                atEnd = true;
                continue;
            }
            if (m_seek || generation != m_generation)
                continue; // read for a position that is no longer wanted
            frame->generation = generation;
            m_queue.push_back(std::move(*frame));
        }
    }

    std::shared_ptr<const Composition> m_composition;
    std::shared_ptr<Platform::Media::VideoComposition> m_videoComposition;
    double m_duration = 0;
    QSize m_outputSize;
    double m_frameDuration = 1.0 / 30;
    qint64 m_gifIndex = 0;
    std::unique_ptr<Platform::Media::VideoTrackReader> m_reader;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Frame> m_queue;
    std::optional<MediaTime> m_seek = MediaTime::zero();
    quint64 m_generation = 0;
    State m_state = State::Opening;
    Platform::Error m_error;
    bool m_readError = false;
    bool m_stop = false;
    std::thread m_thread;
};

Q_LOGGING_CATEGORY(lcMoviePlayer, "vistrel.video.player")

// The composition's sound for the output to pull, from where playing starts. Past the end of
// the sound, or when it cannot be read, it gives silence, so that the sound played still
// measures the time until the picture ends. Decoding a pull's worth of sound is quick enough
// for the thread that plays.
class MoviePlayer::SoundFeed : public QIODevice {
public:
    explicit SoundFeed(const Composition& composition)
        : m_mix(composition.tracksWithMediaType(MediaType::Audio)) {}
    void startAt(double seconds) {
        m_mix.seek(MediaTime::fromSeconds(seconds, Platform::Media::AudioMixReader::kSampleRate));
        m_pending.clear();
        m_offset = 0;
        if (!isOpen())
            open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + (qint64(1) << 16);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        constexpr qint64 frameBytes =
            qint64(sizeof(float)) * Platform::Media::AudioMixReader::kChannels;
        const qint64 wanted = maxSize / frameBytes * frameBytes;
        qint64 written = 0;
        while (written < wanted) {
            if (m_offset >= m_pending.size()) {
                m_pending =
                    m_mix.next(int(std::min<qint64>((wanted - written) / frameBytes, 4096)));
                m_offset = 0;
                if (m_pending.empty()) {
                    std::memset(data + written, 0, size_t(wanted - written));
                    return wanted;
                }
            }
            const qint64 bytes = std::min<qint64>(
                wanted - written, qint64(m_pending.size() - m_offset) * qint64(sizeof(float)));
            std::memcpy(data + written, m_pending.data() + m_offset, size_t(bytes));
            m_offset += size_t(bytes) / sizeof(float);
            written += bytes;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    Platform::Media::AudioMixReader m_mix;
    std::vector<float> m_pending;
    size_t m_offset = 0;
};

MoviePlayer::MoviePlayer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kReportIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_resize.setSingleShot(true);
    m_resize.setInterval(kResizeSettleMs);
    connect(&m_resize, &QTimer::timeout, this, [this] { applyPictureSize(); });
}

MoviePlayer::~MoviePlayer() {
    stopSound();
}

void MoviePlayer::startSound() {
    if (!m_sound)
        return;
    m_sound->startAt(m_baseSeconds);
    m_soundUSecs = 0;
    m_soundMoved.start();
    m_lastClock = m_baseSeconds;
    m_sink.reset(MovieSoundOutput::start(
        m_sound.get(), Platform::Media::AudioMixReader::kSampleRate,
        Platform::Media::AudioMixReader::kChannels, m_volume, [this](const QString& reason) {
            if (!m_sink)
                return;
            // The output failed: the timer goes on from the time reached.
            qCWarning(lcMoviePlayer) << "the sound output stopped:" << reason;
            m_baseSeconds = clockSeconds();
            m_sinceStart.start();
            // Told from inside the output: it goes once the call has returned.
            QMetaObject::invokeMethod(
                this, [gone = std::shared_ptr<MovieSoundOutput>(m_sink.release())] {},
                Qt::QueuedConnection);
        }));
}

void MoviePlayer::stopSound() {
    if (!m_sink)
        return;
    m_sink->stop();
    m_sink.reset();
}

void MoviePlayer::setComposition(
    std::shared_ptr<const Composition> composition,
    std::shared_ptr<Platform::Media::VideoComposition> videoComposition) {
    m_timer.stop();
    m_resize.stop();
    stopSound();
    m_sound.reset();
    m_decoder.reset();
    m_composition = std::move(composition);
    m_status = Status::Unknown;
    m_error = {};
    m_playing = false;
    m_baseSeconds = 0;
    m_frame = {};
    m_frameSeconds = -1;
    m_lateFrames = m_shownFrames = 0;
    ++m_generation;
    if (!m_composition)
        return;
    const MediaTime duration = m_composition->duration();
    m_durationSeconds = duration.isNumeric() ? std::max(0.0, duration.seconds()) : 0.0;
    m_timescale = duration.isNumeric() && duration.timescale > 0 ? duration.timescale : 600;
    m_frameRate = 30;
    if (videoComposition) {
        const double frame = videoComposition->frameDuration().seconds();
        if (frame > 0)
            m_frameRate = 1.0 / frame;
    } else {
        const auto video = m_composition->tracksWithMediaType(MediaType::Video);
        if (!video.empty() && video.front()->sourceTrack() &&
            video.front()->sourceTrack()->nominalFrameRate > 0)
            m_frameRate = video.front()->sourceTrack()->nominalFrameRate;
    }
    if (!videoComposition && !m_composition->tracksWithMediaType(MediaType::Audio).empty())
        m_sound = std::make_unique<SoundFeed>(*m_composition);
    m_hasVideoComposition = videoComposition != nullptr;
    m_decodedSize = decodedSizeFor(m_shownSize);
    m_decoder = std::make_unique<Decoder>(m_composition, std::move(videoComposition),
                                          m_durationSeconds, m_decodedSize);
    m_awaitingSeekFrame = true;
    m_decoder->seek(MediaTime::zero(), m_generation);
    m_timer.start();
}

MediaTime MoviePlayer::duration() const {
    if (m_status != Status::ReadyToPlay || !m_composition)
        return MediaTime::zero();
    return m_composition->duration();
}

double MoviePlayer::clockSeconds() const {
    double seconds = m_baseSeconds;
    if (m_playing && m_sink) {
        // The output reports what it played in steps; between them the time runs on, a
        // little at most, and never back.
        const qint64 played = m_sink->processedUSecs();
        if (played != m_soundUSecs) {
            m_soundUSecs = played;
            m_soundMoved.start();
        }
        const double since = std::min(0.05, double(m_soundMoved.nsecsElapsed()) / 1e9);
        m_lastClock = std::max(m_lastClock, m_baseSeconds + double(m_soundUSecs) / 1e6 + since);
        seconds = m_lastClock;
    } else if (m_playing) {
        seconds += double(m_sinceStart.nsecsElapsed()) / 1e9;
    }
    return std::min(seconds, m_durationSeconds);
}

MediaTime MoviePlayer::currentTime() const {
    if (!m_composition)
        return MediaTime::zero();
    const double seconds = clockSeconds();
    if (seconds >= m_durationSeconds && m_composition)
        return m_composition->duration();
    return MediaTime::fromSeconds(seconds, m_timescale);
}

void MoviePlayer::play() {
    if (m_status != Status::ReadyToPlay || m_playing)
        return;
    if (clockSeconds() >= m_durationSeconds)
        return;
    m_playing = true;
    m_sinceStart.start();
    startSound();
}

void MoviePlayer::pause() {
    if (!m_playing)
        return;
    m_baseSeconds = clockSeconds();
    m_playing = false;
    stopSound();
}

void MoviePlayer::seek(const MediaTime& time) {
    if (!m_decoder || !time.isNumeric())
        return;
    const double seconds = std::clamp(time.seconds(), 0.0, m_durationSeconds);
    m_baseSeconds = seconds;
    if (m_playing) {
        m_sinceStart.start();
        // What the output holds from before the seek must not be heard after it.
        stopSound();
        startSound();
    }
    ++m_generation;
    m_awaitingSeekFrame = true;
    m_decoder->seek(seconds >= m_durationSeconds ? m_composition->duration() : time, m_generation);
}

void MoviePlayer::stepByCount(int frames) {
    if (m_status != Status::ReadyToPlay || frames == 0)
        return;
    pause();
    const double interval = 1.0 / m_frameRate;
    // From the picture on screen, so that each step shows the neighbouring picture.
    const double from = m_frameSeconds >= 0 ? m_frameSeconds : clockSeconds();
    const double target = std::clamp(from + frames * interval, 0.0, m_durationSeconds);
    seek(MediaTime::fromSeconds(target, m_timescale));
}

QSize MoviePlayer::decodedSizeFor(QSize shown) const {
    if (!m_composition || m_hasVideoComposition || shown.isEmpty())
        return {};
    const auto video = m_composition->tracksWithMediaType(MediaType::Video);
    const auto* source = video.empty() ? nullptr : video.front()->sourceTrack();
    if (!source || source->naturalSize.isEmpty())
        return {};
    const QSize natural = source->naturalSize;
    // The shown size in the coded picture's orientation.
    if (std::abs(source->preferredTransform.m11()) < 0.5)
        shown.transpose();
    if (shown.width() >= natural.width() && shown.height() >= natural.height())
        return {};
    // Exactly the size shown, so that the view copies the picture instead of scaling it
    // (scaling while painting measured dearer than decoding); a size of another shape than
    // the picture's gets the picture's shape inside it.
    const QSize fitted = natural.scaled(shown, Qt::KeepAspectRatio).boundedTo(natural);
    const QSize chosen = std::abs(fitted.width() - shown.width()) <= 1 &&
                                 std::abs(fitted.height() - shown.height()) <= 1
                             ? shown.boundedTo(natural)
                             : fitted;
    return chosen.expandedTo(QSize(1, 1));
}

void MoviePlayer::setPictureSize(QSize shown) {
    m_shownSize = shown;
    if (!m_decoder || m_status == Status::Failed || decodedSizeFor(shown) == m_decodedSize) {
        m_resize.stop();
        return;
    }
    // A window being resized sends many sizes; the decoding reopens once they settle.
    m_resize.start();
}

void MoviePlayer::applyPictureSize() {
    const QSize decoded = decodedSizeFor(m_shownSize);
    if (decoded == m_decodedSize || !m_decoder || m_status == Status::Failed)
        return;
    m_decodedSize = decoded;
    // Reopened where the picture on screen is, the clock going on as it was.
    const double seconds = m_frameSeconds >= 0 && !m_playing ? m_frameSeconds : clockSeconds();
    m_decoder = std::make_unique<Decoder>(m_composition, nullptr, m_durationSeconds, m_decodedSize);
    ++m_generation;
    m_awaitingSeekFrame = true;
    m_decoder->seek(seconds >= m_durationSeconds ? m_composition->duration()
                                                 : MediaTime::fromSeconds(seconds, 90000),
                    m_generation);
}

void MoviePlayer::setVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (m_sink)
        m_sink->setVolume(m_volume);
}

void MoviePlayer::takeFrames() {
    std::optional<Decoder::Frame> shown;
    if (m_awaitingSeekFrame) {
        shown = m_decoder->front(m_generation);
        if (shown) {
            m_decoder->popFront();
            m_awaitingSeekFrame = false;
        }
    }
    const double now = clockSeconds();
    if (m_playing && !m_awaitingSeekFrame) {
        // The last picture whose time has come; the ones it passes were too late to show.
        while (auto next = m_decoder->front(m_generation)) {
            if (next->seconds > now + 1e-6)
                break;
            shown = std::move(next);
            m_decoder->popFront();
        }
        if (shown && now - shown->seconds > 1.0 / m_frameRate)
            ++m_lateFrames;
    }
    if (shown) {
        m_frame = std::move(shown->image);
        m_frameSeconds = shown->seconds;
        ++m_shownFrames;
        emit frameChanged();
    }
}

void MoviePlayer::tick() {
    if (!m_decoder)
        return;
    if (m_status == Status::Unknown) {
        switch (m_decoder->state()) {
        case Decoder::State::Opening:
            return;
        case Decoder::State::Failed:
            m_status = Status::Failed;
            m_error = m_decoder->error();
            m_timer.stop();
            emit statusChanged(m_status);
            return;
        case Decoder::State::Open:
            m_status = Status::ReadyToPlay;
            emit statusChanged(m_status);
            break;
        }
    }
    takeFrames();
    if (m_playing && m_decoder->stoppedByError() && !m_decoder->front(m_generation)) {
        // A decode error stops playback on the last good picture.
        m_error = m_decoder->error();
        pause();
        emit timeReported(currentTime());
        return;
    }
    if (m_playing && clockSeconds() >= m_durationSeconds) {
        m_playing = false;
        m_baseSeconds = m_durationSeconds;
        stopSound();
        emit timeReported(currentTime());
        emit didPlayToEnd();
        return;
    }
    emit timeReported(currentTime());
}
