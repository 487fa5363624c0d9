#include "Platform/Media/CompositionWriter.h"

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/MovieEncoder.h"
#include "Platform/Media/RWSampleBufferChannel.h"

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

bool writeFail(Error* error, qint64 code, const QString& reason) {
    return fail(error, Asset::kErrorDomain, code, reason);
}

// The encoder's side of a picture channel: each picture at its frame of the timeline, turned
// as the movie shows it, with the progress of the interleaving.
class EncoderVideoInput : public SampleBufferWriterInput {
public:
    EncoderVideoInput(MovieEncoder& encoder, int frameRate, QTransform turn,
                      SampleBufferInterleaving& interleaving)
        : m_encoder(encoder), m_frameRate(frameRate), m_turn(turn), m_interleaving(interleaving),
          m_slot(interleaving.addTrack()) {}
    bool isReadyForMoreMediaData() const override { return m_interleaving.isReady(m_slot); }
    bool waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) override {
        return m_interleaving.waitUntilReady(m_slot, timeout);
    }
    bool appendSampleBuffer(const SampleBuffer& sample) override {
        const double seconds = sample.presentationTime.seconds();
        const std::int64_t index = std::llround(seconds * m_frameRate);
        if (index <= m_lastIndex)
            return true; // two pictures for one frame time: the first one counts
        m_lastIndex = index;
        const VideoSample& picture = sample.picture;
        bool written = false;
        if (picture.isPlanar()) {
            const uint8_t* const planes[3] = {picture.planes[0].data(), picture.planes[1].data(),
                                              picture.planes[2].data()};
            written = m_encoder.writeVideoPlanes(planes, picture.strides, index, &m_error);
        } else if (!m_turn.isIdentity()) {
            // Quarter turns are exact pixel moves: QImage takes its rotation path for them.
            const QImage upright = picture.image.transformed(m_turn);
            written = m_encoder.writeVideoFrame(upright.constBits(), upright.bytesPerLine(), index,
                                                &m_error);
        } else {
            written = m_encoder.writeVideoFrame(picture.image.constBits(),
                                                picture.image.bytesPerLine(), index, &m_error);
        }
        m_interleaving.advance(m_slot, double(index + 1) / m_frameRate);
        return written;
    }
    void markAsFinished() override { m_interleaving.finish(m_slot); }

    std::int64_t lastIndex() const { return m_lastIndex; }
    const Error& error() const { return m_error; }

private:
    MovieEncoder& m_encoder;
    int m_frameRate;
    QTransform m_turn;
    SampleBufferInterleaving& m_interleaving;
    int m_slot;
    std::int64_t m_lastIndex = -1;
    Error m_error;
};

// The encoder's side of a sound channel: the blocks in order into one AAC track.
class EncoderAudioInput : public SampleBufferWriterInput {
public:
    EncoderAudioInput(MovieEncoder& encoder, int track, SampleBufferInterleaving& interleaving)
        : m_encoder(encoder), m_track(track), m_interleaving(interleaving),
          m_slot(interleaving.addTrack()) {}
    bool isReadyForMoreMediaData() const override { return m_interleaving.isReady(m_slot); }
    bool waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) override {
        return m_interleaving.waitUntilReady(m_slot, timeout);
    }
    bool appendSampleBuffer(const SampleBuffer& sample) override {
        const bool written = m_encoder.writeAudioToTrack(
            m_track, sample.sound.data(), int(sample.sound.size() / AudioMixReader::kChannels),
            &m_error);
        m_interleaving.advance(m_slot, (sample.presentationTime + sample.duration).seconds());
        return written;
    }
    void markAsFinished() override { m_interleaving.finish(m_slot); }
    const Error& error() const { return m_error; }

private:
    MovieEncoder& m_encoder;
    int m_track;
    SampleBufferInterleaving& m_interleaving;
    int m_slot;
    Error m_error;
};

// The writer's delegate: progress from the channel that paces the write (the picture's, or
// the first sound's without one), and a cancel when the caller cancels or another channel
// failed (its track would be missing: the others need not run on).
class WriteProgress : public RWSampleBufferChannelDelegate {
public:
    WriteProgress(double totalSeconds, const std::function<void(double)>& progress,
                  const std::atomic<bool>& cancelled, const std::atomic<bool>& failed)
        : m_total(totalSeconds), m_progress(progress), m_cancelled(cancelled), m_failed(failed) {}
    void sampleBufferChannelDidReadSampleBuffer(RWSampleBufferChannel&,
                                                const SampleBuffer& sample) override {
        if (!m_progress || !m_reports)
            return;
        double end = sample.presentationTime.seconds();
        if (sample.duration.isNumeric())
            end += sample.duration.seconds();
        m_progress(m_total > 0 ? std::clamp(end / m_total, 0.0, 1.0) : 1.0);
    }
    bool sampleBufferChannelCancelled() override { return m_cancelled || m_failed; }
    void setReportsProgress(bool reports) { m_reports = reports; }

private:
    double m_total;
    const std::function<void(double)>& m_progress;
    const std::atomic<bool>& m_cancelled;
    const std::atomic<bool>& m_failed;
    bool m_reports = true;
};

} // namespace

QSize fittedVideoSize(QSize shown, QSize maximumSize) {
    QSize size = shown;
    if (!maximumSize.isEmpty() && !shown.isEmpty()) {
        // A picture taller than wide is fitted into the box stood on end.
        const QSize box = shown.height() > shown.width() ? maximumSize.transposed() : maximumSize;
        if (shown.width() > box.width() || shown.height() > box.height()) {
            const double scale = std::min(double(box.width()) / shown.width(),
                                          double(box.height()) / shown.height());
            size = QSize(int(std::lround(shown.width() * scale)),
                         int(std::lround(shown.height() * scale)));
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
    // A composition without a picture is written as a movie of its sound alone.
    if (video || audioTracks.empty())
        if (!source || dimensions.width() <= 0 || dimensions.height() <= 0)
            return writeFail(error, kWriteNoPositiveDimensions,
                             QStringLiteral("The video has no picture of positive size"));

    MovieSettings settings;
    settings.fragmented = false;
    QTransform turn;
    if (video) {
        // A movie turned by its display matrix is written turned as it is shown, with no
        // matrix: players and the editor's own reader then agree on which way up it is.
        turn = source->preferredTransform;
        const bool turned = !turn.isIdentity();
        const QSize shown = turned ? turn.mapRect(QRect(QPoint(), dimensions)).size() : dimensions;
        settings.videoSize = fittedVideoSize(shown, options.maximumSize);
        settings.sourceSize = turned ? turn.mapRect(QRect(QPoint(), source->naturalSize)).size()
                                     : source->naturalSize;
        settings.frameRate = source->nominalFrameRate > 0
                                 ? std::clamp(int(std::lround(source->nominalFrameRate)), 1, 240)
                                 : 30;
        settings.crf = options.crf;
        settings.encoderThreads = options.encoderThreads;
    } else {
        settings.video = false;
    }
    // The sound: every track mixed into one, or the first and the second as two tracks (a
    // third and later are not written then).
    std::vector<std::vector<const CompositionTrack*>> soundTracks;
    if (!audioTracks.empty() && options.mixAudioTracks)
        soundTracks.push_back(audioTracks);
    else
        for (size_t i = 0; i < std::min<size_t>(2, audioTracks.size()); ++i)
            soundTracks.push_back({audioTracks[i]});
    settings.audio = !soundTracks.empty();
    settings.secondAudioTrack = soundTracks.size() == 2;

    MovieEncoder encoder;
    Error encoderError;
    if (!encoder.open(path, settings, &encoderError))
        return writeFail(error, kWriteCannotCreate, encoderError.message);

    SampleBufferInterleaving interleaving;
    std::atomic<bool> channelFailed{false};
    const double total = composition.duration().seconds();
    WriteProgress pacing(total, progress, cancelled, channelFailed);
    WriteProgress others(total, progress, cancelled, channelFailed);
    others.setReportsProgress(false);

    std::shared_ptr<EncoderVideoInput> pictures;
    std::vector<std::shared_ptr<EncoderAudioInput>> sounds;
    std::vector<std::unique_ptr<RWSampleBufferChannel>> channels;
    if (video) {
        auto output = std::make_unique<AssetReaderTrackOutput>(*video, source->naturalSize,
                                                               settings.frameRate);
        // A picture of the movie's own size and format goes to the encoder as it was decoded.
        output->reader().setPlanarOutputAllowed(turn.isIdentity() &&
                                                settings.videoSize == source->naturalSize);
        pictures =
            std::make_shared<EncoderVideoInput>(encoder, settings.frameRate, turn, interleaving);
        channels.push_back(std::make_unique<RWSampleBufferChannel>(
            std::move(output), pictures, QStringLiteral("video channel")));
    }
    for (size_t track = 0; track < soundTracks.size(); ++track) {
        sounds.push_back(std::make_shared<EncoderAudioInput>(encoder, int(track), interleaving));
        channels.push_back(std::make_unique<RWSampleBufferChannel>(
            std::make_unique<AssetReaderAudioMixOutput>(soundTracks[track]), sounds.back(),
            track == 0 ? QStringLiteral("audio channel") : QStringLiteral("second audio channel")));
    }
    for (size_t i = 0; i < channels.size(); ++i) {
        RWSampleBufferChannel* channel = channels[i].get();
        channel->startWithDelegate(i == 0 ? &pacing : &others, [&channelFailed, channel] {
            if (channel->hasFailed())
                channelFailed = true;
        });
    }
    for (const auto& channel : channels)
        channel->waitUntilStopped();

    if (cancelled)
        return writeFail(error, kWriteCancelled, QStringLiteral("The write was cancelled"));
    for (size_t i = 0; i < channels.size(); ++i) {
        if (!channels[i]->hasFailed())
            continue;
        const Error read = channels[i]->readerOutput().error();
        const Error written =
            pictures && i == 0 ? pictures->error() : sounds[i - (pictures ? 1 : 0)]->error();
        return writeFail(error, kWriteFailed, !read.isNull() ? read.message : written.message);
    }
    if (pictures) {
        if (pictures->lastIndex() < 0)
            return writeFail(error, kWriteNoFrames, QStringLiteral("The video has no frames."));
        // The container promised pictures up to the track's end; a file cut short ends early
        // without a decoding error, and a short copy must not pass for the whole movie.
        const double pictureEnd = double(pictures->lastIndex() + 1) / settings.frameRate;
        const double trackEnd = video->end().seconds();
        if (pictureEnd + std::max(2.0 / settings.frameRate, 0.1) < trackEnd)
            return writeFail(
                error, kWriteFailed,
                QStringLiteral("The movie is damaged: its pictures end at %1 s of %2 s")
                    .arg(pictureEnd, 0, 'f', 2)
                    .arg(trackEnd, 0, 'f', 2));
    } else if (total <= 0) {
        return writeFail(error, kWriteNoFrames, QStringLiteral("The movie has no sound."));
    }
    if (!encoder.finish(&encoderError))
        return writeFail(error, kWriteFailed, encoderError.message);
    return true;
}

bool writeMovieFileInPlace(const QString& path, const MovieFileWrite& write,
                           const std::function<bool()>& beforeRename, Error* error) {
    const QFileInfo destination(path);
    // Written beside the destination, so the rename at the end is one step on one volume.
    QTemporaryFile temporary(destination.absolutePath() + QStringLiteral("/.") +
                             destination.completeBaseName() + QStringLiteral(".XXXXXX.mp4"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return writeFail(error, kWriteCannotCreate, temporary.errorString());
    temporary.close();
    if (!write(temporary.fileName(), error)) {
        QFile::remove(temporary.fileName() +
                      QStringLiteral(".writing")); // what an encoder left unfinished
        return false;
    }
    if (beforeRename && !beforeRename())
        return writeFail(error, kWriteCancelled, QStringLiteral("The write was cancelled"));
    // A file replaced keeps its permissions.
    if (QFileInfo::exists(path))
        QFile::setPermissions(temporary.fileName(), QFile::permissions(path));
    else
        QFile::setPermissions(temporary.fileName(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ReadGroup | QFile::ReadOther);
    if (::rename(QFile::encodeName(temporary.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return fail(error, posixError(errno, path));
    temporary.setAutoRemove(false);
    return true;
}

} // namespace Platform::Media
