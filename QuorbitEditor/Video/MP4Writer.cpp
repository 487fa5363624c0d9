#include "QuorbitEditor/Video/MP4Writer.h"

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/MovieEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>

using namespace Platform::Media;

namespace {

QString tr(const char* text) { return QCoreApplication::translate("MP4Writer", text); }

constexpr int kAudioChunkFrames = 4096;
constexpr int kEncoderThreads = 6;

} // namespace

MP4Writer::MP4Writer() = default;

MP4Writer::~MP4Writer() {
    cancel();
    waitUntilFinished();
}

Platform::Error MP4Writer::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

void MP4Writer::setStatus(quint32 status) {
    m_status = status;
    StatusHandler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(status);
}

bool MP4Writer::writeAsset(std::shared_ptr<const Composition> composition, const QString& path,
                           StatusHandler handler) {
    if (!composition || path.isEmpty())
        return false;
    if (m_running.exchange(true))
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_cancelled = false;
    m_progress = 0.0;
    {
        std::lock_guard lock(m_mutex);
        m_error = {};
        m_handler = std::move(handler);
    }
    setStatus(kStatusStarted);
    m_thread = std::thread([this, composition = std::move(composition), path] { run(composition, path); });
    return true;
}

void MP4Writer::cancel() { m_cancelled = true; }

void MP4Writer::waitUntilFinished() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void MP4Writer::run(std::shared_ptr<const Composition> composition, QString path) {
    const QFileInfo destination(path);
    Platform::Error failure;
    // Written beside the destination, so the rename at the end is one step on one volume.
    QTemporaryFile temporary(destination.absolutePath() + QStringLiteral("/.") + destination.completeBaseName() +
                             QStringLiteral(".XXXXXX.mp4"));
    temporary.setAutoRemove(true);
    bool ok = temporary.open();
    if (!ok) {
        failure = {kErrorDomain, 1, tr("Could not create video"), temporary.errorString(), {}};
    } else {
        temporary.close();
        ok = write(*composition, temporary.fileName(), &failure);
        if (!ok) // what the encoder left of an unfinished movie
            QFile::remove(temporary.fileName() + QStringLiteral(".writing"));
    }
    if (ok && !m_cancelled) {
        m_progress = 1.0;
        setStatus(kStatusProgress);
        setStatus(kStatusFinishing);
        // A file replaced keeps its permissions.
        if (QFileInfo::exists(path))
            QFile::setPermissions(temporary.fileName(), QFile::permissions(path));
        else
            QFile::setPermissions(temporary.fileName(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
            failure = Platform::posixError(errno, path);
            ok = false;
        } else {
            temporary.setAutoRemove(false);
        }
    }
    if (m_cancelled && (ok || failure.isNull()))
        failure = {kErrorDomain, -128, tr("The video was not saved."), tr("The save was cancelled."), {}};
    {
        std::lock_guard lock(m_mutex);
        m_error = failure;
    }
    setStatus(kStatusFinished);
    {
        std::lock_guard lock(m_mutex);
        m_handler = nullptr;
    }
    m_running = false;
}

bool MP4Writer::write(const Composition& composition, const QString& temporary, Platform::Error* error) {
    const auto videoTracks = composition.tracksWithMediaType(MediaType::Video);
    const auto audioTracks = composition.tracksWithMediaType(MediaType::Audio);
    const CompositionTrack* video = videoTracks.empty() ? nullptr : videoTracks.front();
    const AssetTrack* source = video ? video->sourceTrack() : nullptr;
    const QSize dimensions = source ? source->presentationSize : QSize();
    if (!source || dimensions.width() <= 0 || dimensions.height() <= 0)
        return Platform::fail(error, kErrorDomain, 2, tr("Could not create video"),
                              tr("Video must have positive dimensions"));

    // A movie turned by its display matrix is written turned as it is shown, with no matrix:
    // players and the editor's own reader then agree on which way up it is.
    const QTransform turn = source->preferredTransform;
    const bool turned = !turn.isIdentity();
    const QSize shown = turned ? turn.mapRect(QRect(QPoint(), dimensions)).size() : dimensions;
    MovieSettings settings;
    // H.264 in 4:2:0 needs even sides: an odd one loses its last line.
    settings.videoSize = QSize(std::max(2, shown.width() & ~1), std::max(2, shown.height() & ~1));
    settings.sourceSize = turned ? turn.mapRect(QRect(QPoint(), source->naturalSize)).size() : source->naturalSize;
    settings.frameRate = source->nominalFrameRate > 0 ? std::clamp(int(std::lround(source->nominalFrameRate)), 1, 240) : 30;
    settings.fragmented = false;
    // libx264's own choice at 1080p (one and a half frame threads per core, each with its
    // frames) took 900 MB on 15 cores; a save does not need the last few per cent of speed.
    settings.encoderThreads = kEncoderThreads;
    std::vector<const CompositionTrack*> sound;
    if (!audioTracks.empty()) {
        if (m_mixAudioTracks)
            sound = audioTracks;
        else
            sound = {audioTracks.front()};
    }
    settings.audio = !sound.empty();

    MovieEncoder encoder;
    Platform::Error encoderError;
    if (!encoder.open(temporary, settings, &encoderError))
        return Platform::fail(error, kErrorDomain, 3, tr("Could not create video"), encoderError.message);

    const double total = composition.duration().seconds();
    VideoTrackReader pictures(*video, source->naturalSize);
    // A picture of the movie's own size and format goes to the encoder as it was decoded.
    pictures.setPlanarOutputAllowed(!turned && settings.videoSize == source->naturalSize);
    AudioMixReader mix(sound);
    auto writeSoundUpTo = [&](std::int64_t frame) {
        while (mix.position() < std::min(frame, mix.totalFrames())) {
            const int wanted = int(std::min<std::int64_t>(kAudioChunkFrames, frame - mix.position()));
            const std::vector<float> chunk = mix.next(wanted);
            if (chunk.empty())
                return mix.error().isNull();
            if (!encoder.writeAudio(chunk.data(), int(chunk.size() / AudioMixReader::kChannels), &encoderError))
                return false;
        }
        return true;
    };
    std::int64_t lastIndex = -1;
    while (!m_cancelled) {
        const std::optional<VideoSample> sample = pictures.next();
        if (!sample)
            break;
        const double seconds = sample->time.seconds();
        const std::int64_t index = std::llround(seconds * settings.frameRate);
        if (index <= lastIndex)
            continue; // two pictures for one frame time: the first one counts
        lastIndex = index;
        bool written = false;
        if (sample->isPlanar()) {
            const uint8_t* const planes[3] = {sample->planes[0].data(), sample->planes[1].data(), sample->planes[2].data()};
            written = encoder.writeVideoPlanes(planes, sample->strides, index, &encoderError);
        } else if (turned) {
            // Quarter turns are exact pixel moves: QImage takes its rotation path for them.
            const QImage upright = sample->image.transformed(turn);
            written = encoder.writeVideoFrame(upright.constBits(), upright.bytesPerLine(), index, &encoderError);
        } else {
            written = encoder.writeVideoFrame(sample->image.constBits(), sample->image.bytesPerLine(), index, &encoderError);
        }
        if (!written)
            return Platform::fail(error, kErrorDomain, 4, tr("Could not create video"), encoderError.message);
        if (!writeSoundUpTo(std::llround((seconds + 1.0 / settings.frameRate) * AudioMixReader::kSampleRate)))
            return Platform::fail(error, kErrorDomain, 5, tr("Could not create video"),
                                  mix.error().isNull() ? encoderError.message : mix.error().message);
        const double done = total > 0 ? (seconds + 1.0 / settings.frameRate) / total : 1.0;
        m_progress = std::clamp(done, 0.0, 1.0);
        setStatus(kStatusProgress);
    }
    if (m_cancelled)
        return false;
    if (!pictures.error().isNull())
        return Platform::fail(error, kErrorDomain, 6, tr("Could not create video"), pictures.error().message);
    if (lastIndex < 0)
        return Platform::fail(error, kErrorDomain, 7, tr("Could not create video"), tr("The video has no frames."));
    if (!writeSoundUpTo(mix.totalFrames()))
        return Platform::fail(error, kErrorDomain, 5, tr("Could not create video"),
                              mix.error().isNull() ? encoderError.message : mix.error().message);
    if (!encoder.finish(&encoderError))
        return Platform::fail(error, kErrorDomain, 8, tr("Could not create video"), encoderError.message);
    return true;
}
