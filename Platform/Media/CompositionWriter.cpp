#include "Platform/Media/CompositionWriter.h"

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/MovieEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace Platform::Media {

namespace {

constexpr int kAudioChunkFrames = 4096;

bool writeFail(Error* error, qint64 code, const QString& reason) {
    return fail(error, Asset::kErrorDomain, code, reason);
}

// The sound of each audio track written: all tracks mixed into one, or the first and the
// second as two tracks (a third and later are not written then).
std::vector<std::unique_ptr<AudioMixReader>> soundReaders(const Composition& composition, bool mix) {
    const auto audioTracks = composition.tracksWithMediaType(MediaType::Audio);
    std::vector<std::unique_ptr<AudioMixReader>> readers;
    if (audioTracks.empty())
        return readers;
    if (mix)
        readers.push_back(std::make_unique<AudioMixReader>(audioTracks));
    else
        for (size_t i = 0; i < std::min<size_t>(2, audioTracks.size()); ++i)
            readers.push_back(std::make_unique<AudioMixReader>(std::vector<const CompositionTrack*>{audioTracks[i]}));
    return readers;
}

// Writes each reader's sound up to `frame` (in samples of the timeline) into its track.
bool writeSoundUpTo(std::vector<std::unique_ptr<AudioMixReader>>& readers, MovieEncoder& encoder, std::int64_t frame,
                    Error* encoderError) {
    for (size_t track = 0; track < readers.size(); ++track) {
        AudioMixReader& mix = *readers[track];
        while (mix.position() < std::min(frame, mix.totalFrames())) {
            const int wanted = int(std::min<std::int64_t>(kAudioChunkFrames, frame - mix.position()));
            const std::vector<float> chunk = mix.next(wanted);
            if (chunk.empty()) {
                if (!mix.error().isNull())
                    return false;
                break;
            }
            if (!encoder.writeAudioToTrack(int(track), chunk.data(), int(chunk.size() / AudioMixReader::kChannels),
                                           encoderError))
                return false;
        }
    }
    return true;
}

bool soundFailure(const std::vector<std::unique_ptr<AudioMixReader>>& readers, const Error& encoderError, Error* error) {
    for (const auto& mix : readers)
        if (!mix->error().isNull())
            return writeFail(error, kWriteFailed, mix->error().message);
    return writeFail(error, kWriteFailed, encoderError.message);
}

// A movie without a picture: its sound alone, in the same AAC track a movie with a picture
// gets.
bool writeSoundAlone(const Composition& composition, const QString& path, const CompositionWriteSettings& options,
                     const std::function<void(double fraction)>& progress, const std::atomic<bool>& cancelled,
                     Error* error) {
    auto readers = soundReaders(composition, options.mixAudioTracks);
    MovieSettings settings;
    settings.video = false;
    settings.audio = true;
    settings.secondAudioTrack = readers.size() == 2;
    settings.fragmented = false;
    MovieEncoder encoder;
    Error encoderError;
    if (!encoder.open(path, settings, &encoderError))
        return writeFail(error, kWriteCannotCreate, encoderError.message);
    std::int64_t total = 0;
    for (const auto& mix : readers)
        total = std::max(total, mix->totalFrames());
    for (std::int64_t done = 0; !cancelled && done < total;) {
        done = std::min(total, done + kAudioChunkFrames);
        if (!writeSoundUpTo(readers, encoder, done, &encoderError))
            return soundFailure(readers, encoderError, error);
        if (progress)
            progress(double(done) / double(total));
    }
    if (cancelled)
        return writeFail(error, kWriteCancelled, QStringLiteral("The write was cancelled"));
    if (total == 0)
        return writeFail(error, kWriteNoFrames, QStringLiteral("The movie has no sound."));
    if (!encoder.finish(&encoderError))
        return writeFail(error, kWriteFailed, encoderError.message);
    return true;
}

} // namespace

QSize fittedVideoSize(QSize shown, QSize maximumSize) {
    QSize size = shown;
    if (!maximumSize.isEmpty() && !shown.isEmpty()) {
        // A picture taller than wide is fitted into the box stood on end.
        const QSize box = shown.height() > shown.width() ? maximumSize.transposed() : maximumSize;
        if (shown.width() > box.width() || shown.height() > box.height()) {
            const double scale = std::min(double(box.width()) / shown.width(), double(box.height()) / shown.height());
            size = QSize(int(std::lround(shown.width() * scale)), int(std::lround(shown.height() * scale)));
        }
    }
    // H.264 in 4:2:0 needs even sides: an odd one loses its last line.
    return QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
}

bool writeCompositionAsMPEG4(const Composition& composition, const QString& path,
                             const CompositionWriteSettings& options,
                             const std::function<void(double fraction)>& progress,
                             const std::atomic<bool>& cancelled, Error* error) {
    const auto videoTracks = composition.tracksWithMediaType(MediaType::Video);
    const auto audioTracks = composition.tracksWithMediaType(MediaType::Audio);
    const CompositionTrack* video = videoTracks.empty() ? nullptr : videoTracks.front();
    const AssetTrack* source = video ? video->sourceTrack() : nullptr;
    const QSize dimensions = source ? source->presentationSize : QSize();
    if (!video && !audioTracks.empty())
        return writeSoundAlone(composition, path, options, progress, cancelled, error);
    if (!source || dimensions.width() <= 0 || dimensions.height() <= 0)
        return writeFail(error, kWriteNoPositiveDimensions, QStringLiteral("The video has no picture of positive size"));

    // A movie turned by its display matrix is written turned as it is shown, with no matrix:
    // players and the editor's own reader then agree on which way up it is.
    const QTransform turn = source->preferredTransform;
    const bool turned = !turn.isIdentity();
    const QSize shown = turned ? turn.mapRect(QRect(QPoint(), dimensions)).size() : dimensions;
    MovieSettings settings;
    settings.videoSize = fittedVideoSize(shown, options.maximumSize);
    settings.sourceSize = turned ? turn.mapRect(QRect(QPoint(), source->naturalSize)).size() : source->naturalSize;
    settings.frameRate = source->nominalFrameRate > 0 ? std::clamp(int(std::lround(source->nominalFrameRate)), 1, 240) : 30;
    settings.fragmented = false;
    settings.crf = options.crf;
    settings.encoderThreads = options.encoderThreads;
    auto readers = soundReaders(composition, options.mixAudioTracks);
    settings.audio = !readers.empty();
    settings.secondAudioTrack = readers.size() == 2;

    MovieEncoder encoder;
    Error encoderError;
    if (!encoder.open(path, settings, &encoderError))
        return writeFail(error, kWriteCannotCreate, encoderError.message);

    const double total = composition.duration().seconds();
    VideoTrackReader pictures(*video, source->naturalSize);
    // A picture of the movie's own size and format goes to the encoder as it was decoded.
    pictures.setPlanarOutputAllowed(!turned && settings.videoSize == source->naturalSize);
    std::int64_t lastIndex = -1;
    while (!cancelled) {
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
            return writeFail(error, kWriteFailed, encoderError.message);
        if (!writeSoundUpTo(readers, encoder, std::llround((seconds + 1.0 / settings.frameRate) * AudioMixReader::kSampleRate),
                            &encoderError))
            return soundFailure(readers, encoderError, error);
        if (progress)
            progress(total > 0 ? std::clamp((seconds + 1.0 / settings.frameRate) / total, 0.0, 1.0) : 1.0);
    }
    if (cancelled)
        return writeFail(error, kWriteCancelled, QStringLiteral("The write was cancelled"));
    if (!pictures.error().isNull())
        return writeFail(error, kWriteFailed, pictures.error().message);
    if (lastIndex < 0)
        return writeFail(error, kWriteNoFrames, QStringLiteral("The video has no frames."));
    // The container promised pictures up to the track's end; a file cut short ends early
    // without a decoding error, and a short copy must not pass for the whole movie.
    const double pictureEnd = double(lastIndex + 1) / settings.frameRate;
    const double trackEnd = video->end().seconds();
    if (pictureEnd + std::max(2.0 / settings.frameRate, 0.1) < trackEnd)
        return writeFail(error, kWriteFailed,
                         QStringLiteral("The movie is damaged: its pictures end at %1 s of %2 s")
                             .arg(pictureEnd, 0, 'f', 2)
                             .arg(trackEnd, 0, 'f', 2));
    if (!writeSoundUpTo(readers, encoder, std::numeric_limits<std::int64_t>::max(), &encoderError))
        return soundFailure(readers, encoderError, error);
    if (!encoder.finish(&encoderError))
        return writeFail(error, kWriteFailed, encoderError.message);
    return true;
}

bool writeMovieFileInPlace(const QString& path, const MovieFileWrite& write, const std::function<bool()>& beforeRename,
                           Error* error) {
    const QFileInfo destination(path);
    // Written beside the destination, so the rename at the end is one step on one volume.
    QTemporaryFile temporary(destination.absolutePath() + QStringLiteral("/.") + destination.completeBaseName() +
                             QStringLiteral(".XXXXXX.mp4"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return writeFail(error, kWriteCannotCreate, temporary.errorString());
    temporary.close();
    if (!write(temporary.fileName(), error)) {
        QFile::remove(temporary.fileName() + QStringLiteral(".writing")); // what an encoder left unfinished
        return false;
    }
    if (beforeRename && !beforeRename())
        return writeFail(error, kWriteCancelled, QStringLiteral("The write was cancelled"));
    // A file replaced keeps its permissions.
    if (QFileInfo::exists(path))
        QFile::setPermissions(temporary.fileName(), QFile::permissions(path));
    else
        QFile::setPermissions(temporary.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(error, posixError(errno, path));
    temporary.setAutoRemove(false);
    return true;
}

} // namespace Platform::Media
