/*
 * Turns a movie into an MPEG-4 file beside it, or hands back a recording that needs no conversion.
 * The transforms of the video tracks decide between the two converters, and both run the same
 * course: name the destination, open the source, start asynchronous work and bring its reports to
 * the main queue. There a shared finishing step copies the extended attributes, deletes the source
 * if that is permitted and tells the delegate. Delegates are held weakly, so whoever starts a
 * conversion keeps converter and delegate alive until the end report.
 */
#include "QuorbitEditor/Video/VideoConverter.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/Log.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/CompositionWriter.h"
#include "Platform/Media/ExportSession.h"
#include "QuorbitEditor/Video/MP4Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace Platform::Media;

std::shared_ptr<VideoConverter> VideoConverter::converterForVideo(const QString& path) {
    if (movieHasUnflattenedRotations(path))
        return std::make_shared<ExportSessionMP4Converter>();
    return std::make_shared<ReaderWriterMP4Converter>();
}

// A file that cannot be opened counts as not rotated, so it goes to the reader/writer converter,
// whose own attempt to open it reports the error.
bool VideoConverter::movieHasUnflattenedRotations(const QString& path) {
    const auto asset = Asset::open(path);
    if (!asset)
        return false;
    for (const AssetTrack* track : asset->tracksWithMediaType(MediaType::Video))
        if (!track->preferredTransform.isIdentity())
            return true;
    return false;
}

QString VideoConverter::destinationForMovie(const QString& path) {
    const QFileInfo source(path);
    const QDir folder = source.absoluteDir();
    // Just the last extension is replaced: "a.b.mov" gives "a.b.mp4". A source already named
    // "clip.mp4" takes that name itself, so the result is "clip (1).mp4" and the source is not
    // written over.
    QString candidate = folder.filePath(source.completeBaseName() + QStringLiteral(".mp4"));
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate =
            folder.filePath(QStringLiteral("%1 (%2).mp4").arg(source.completeBaseName()).arg(n));
    return candidate;
}

namespace {

using Finish =
    std::function<void(bool success, const Platform::Error& error, bool mayDeleteSource)>;

// The delegate's end report, with the source deleted when it asks and nothing was lost.
Finish finisherFor(std::weak_ptr<ConverterProgressDelegateProtocol> delegate, const QString& source,
                   const QString& destination) {
    return [delegate, source, destination](bool success, const Platform::Error& error,
                                           bool mayDeleteSource) {
        // With the delegate gone nothing happens at all: no attributes are copied, no source is
        // deleted and no report is made.
        const auto receiver = delegate.lock();
        if (!receiver)
            return;
        // The new file carries what was noted on the old one (capture metadata, the system
        // recording's mark), before the old one may go.
        if (success)
            Platform::ExtendedAttributes::copyAll(source, destination);
        // Two consents are needed: the converter's, in mayDeleteSource, and the delegate's, asked
        // through the question that fits the outcome.
        if (mayDeleteSource && (success ? receiver->shouldDeleteSourceOnCompletion()
                                        : receiver->shouldDeleteSourceOnFailure()))
            QFile::remove(source);
        receiver->convertedMP4FilePath(destination, success, error);
    };
}

} // namespace

ReaderWriterMP4Converter::~ReaderWriterMP4Converter() {
    if (m_writer)
        m_writer->cancel();
}

void ReaderWriterMP4Converter::cancelConversion() {
    if (m_writer)
        m_writer->cancel();
}

void ReaderWriterMP4Converter::convertAsynchronouslyToMPEG4WithFileURL(
    const QString& path, std::weak_ptr<ConverterProgressDelegateProtocol> delegate) {
    const QString destination = destinationForMovie(path);
    const Finish finish = finisherFor(delegate, path, destination);
    Platform::Error openError;
    const auto asset = Asset::open(path, &openError);
    if (!asset) {
        // Posted rather than called, so a caller on the main thread has returned before the
        // delegate hears the failure. Passing true leaves the source's fate to
        // shouldDeleteSourceOnFailure, which is false by default.
        Platform::DispatchQueue::main()->async(
            [finish, openError] { finish(false, openError, true); });
        return;
    }
    m_writer = std::make_shared<MP4Writer>();
    m_writer->setMixAudioTracks(true);
    // The callback holds the writer weakly and so does not own it. The alive token expires with
    // the converter and tells the main-queue block whether it may still use this.
    std::weak_ptr<MP4Writer> weakWriter = m_writer;
    std::weak_ptr<bool> alive = m_alive;
    m_writer->writeAsset(std::make_shared<const Composition>(Composition::fromAsset(asset)),
                         destination, [this, alive, weakWriter, delegate, finish](quint32 status) {
                             const auto writer = weakWriter.lock();
                             if (!writer)
                                 return;
                             if (status == MP4Writer::kStatusProgress) {
                                 const float fraction = float(writer->percentageCompleted());
                                 Platform::DispatchQueue::main()->async([delegate, fraction] {
                                     if (const auto receiver = delegate.lock())
                                         receiver->percentageCompleted(fraction);
                                 });
                             } else if (status == MP4Writer::kStatusFinished) {
                                 // The outcome is copied out before the hop, since the writer may
                                 // be released before the main queue reaches the block.
                                 const bool success = writer->completedSuccessfully();
                                 const Platform::Error error = writer->error();
                                 Platform::DispatchQueue::main()->async(
                                     [this, alive, finish, success, error] {
                                         // The writer is waited for and dropped before finish,
                                         // because the delegate may release the converter during
                                         // its end report; after that call nothing here touches
                                         // this. finish runs even when the converter is already
                                         // gone.
                                         if (!alive.expired() && m_writer) {
                                             m_writer->waitUntilFinished();
                                             m_writer.reset();
                                         }
                                         finish(success, error, true);
                                     });
                             }
                         });
}

ExportSessionMP4Converter::~ExportSessionMP4Converter() {
    m_progressTimer.reset();
    if (m_exportSession)
        m_exportSession->cancelExport();
}

void ExportSessionMP4Converter::cancelConversion() {
    if (m_exportSession)
        m_exportSession->cancelExport();
}

void ExportSessionMP4Converter::convertAsynchronouslyToMPEG4WithFileURL(
    const QString& path, std::weak_ptr<ConverterProgressDelegateProtocol> delegate) {
    const QString destination = destinationForMovie(path);
    const Finish finish = finisherFor(delegate, path, destination);
    Platform::Error failure;
    const auto asset = Asset::open(path, &failure);
    const auto session =
        asset ? ExportSession::exportSessionWithComposition(
                    std::make_shared<const Composition>(Composition::fromAsset(asset)),
                    QString::fromLatin1(ExportSession::kPreset1920x1080), &failure)
              : nullptr;
    if (!session) {
        // No session, no conversion: the delegate still hears the end, at once.
        Platform::log("ExportSessionMP4Converter error = %@, status = %d", failure.description(),
                      0);
        Platform::DispatchQueue::main()->async([finish, failure] { finish(false, failure, true); });
        return;
    }
    // The source may go only when the new file holds all of it: no picture made smaller.
    bool whole = true;
    // The size as shown is compared with and without the 1920 x 1080 limit. A 1920 x 1080 picture
    // turned by a quarter is shown as 1080 x 1920, which is too tall for the limit, so the two
    // sizes differ and the source must stay. One such track is enough.
    for (const AssetTrack* video : asset->tracksWithMediaType(MediaType::Video)) {
        const QSize shown =
            video->preferredTransform.mapRect(QRect(QPoint(), video->presentationSize)).size();
        whole =
            whole && fittedVideoSize(shown, QSize(1920, 1080)) == fittedVideoSize(shown, QSize());
    }
    m_exportSession = session;
    session->setOutputPath(destination);
    m_progressTimer = std::make_unique<QTimer>();
    m_progressTimer->setInterval(100);
    std::weak_ptr<ExportSession> weakSession = session;
    // The connection ends with the timer, and both captures are weak, so a late tick finds nothing
    // to report instead of a dangling object.
    QObject::connect(m_progressTimer.get(), &QTimer::timeout, [weakSession, delegate] {
        const auto running = weakSession.lock();
        const auto receiver = delegate.lock();
        if (running && receiver)
            receiver->percentageCompleted(running->progress());
    });
    m_progressTimer->start();
    std::weak_ptr<bool> alive = m_alive;
    session->exportAsynchronously([this, alive, weakSession, finish, whole] {
        const auto ended = weakSession.lock();
        if (!ended)
            return;
        const bool success = ended->status() == ExportSession::Status::Completed;
        const Platform::Error error = ended->error();
        const int status = int(ended->status());
        Platform::DispatchQueue::main()->async(
            [this, alive, finish, success, error, status, whole] {
                if (!alive.expired()) {
                    // The timer goes before the wait and the end report, so no progress follows
                    // the outcome. The session is released before finish for the same reason as
                    // the writer above: the delegate may drop the converter there.
                    m_progressTimer.reset();
                    if (m_exportSession) {
                        m_exportSession->waitUntilFinished();
                        m_exportSession.reset();
                    }
                }
                if (!error.isNull())
                    Platform::log("ExportSessionMP4Converter error = %@, status = %d",
                                  error.description(), status);
                finish(success, error, whole);
            });
    });
}

namespace {

// Hears one conversion and hands its outcome on; it keeps the converter until then.
class RecordingConversion : public ConverterProgressDelegateProtocol {
public:
    explicit RecordingConversion(VideoConverter::RecordingDone done) : m_done(std::move(done)) {}
    void percentageCompleted(float) override {}
    void convertedMP4FilePath(const QString& path, bool success,
                              const Platform::Error& error) override {
        // Moved to a local because the resets below may destroy this object, and the callback
        // member with it.
        auto done = std::move(m_done);
        m_converter.reset();
        m_self.reset(); // may end this object: nothing after this line touches it
        // The callback gets one or the other: a path with a null error, or an empty path with the
        // error.
        if (done)
            done(success ? path : QString(), success ? Platform::Error() : error);
    }
    bool shouldDeleteSourceOnCompletion() override { return true; }
    std::shared_ptr<VideoConverter> m_converter;
    std::shared_ptr<RecordingConversion> m_self;

private:
    VideoConverter::RecordingDone m_done;
};

// Goes by the extension alone, in either case: "CLIP.MOV" counts, whatever the file holds.
bool isQuickTime(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mov") || suffix == QLatin1String("qt");
}

} // namespace

void VideoConverter::prepareRecording(const QString& path, RecordingDone done) {
    Platform::Error openError;
    const auto asset = Asset::open(path, &openError);
    if (!asset) {
        Platform::DispatchQueue::main()->async([done, openError] { done(QString(), openError); });
        return;
    }
    // A silent movie or one with a single audio track needs no mixing and passes unchanged; an
    // ".mp4" with two audio tracks goes on to be converted.
    if (!isQuickTime(path) && asset->tracksWithMediaType(MediaType::Audio).size() <= 1) {
        Platform::DispatchQueue::main()->async([done, path] { done(path, {}); });
        return;
    }
    auto conversion = std::make_shared<RecordingConversion>(std::move(done));
    // A deliberate cycle: the converter knows its delegate weakly, so the conversion owns itself
    // and its converter until convertedMP4FilePath breaks both links.
    conversion->m_self = conversion;
    conversion->m_converter = converterForVideo(path);
    // A strong local reference keeps the converter alive for the whole call, whatever becomes of
    // the conversion's own reference.
    const auto converter = conversion->m_converter;
    converter->convertAsynchronouslyToMPEG4WithFileURL(path, conversion);
}
