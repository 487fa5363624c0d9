#include "QuorbitEditor/Video/VideoConverter.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Media/Asset.h"
#include "QuorbitEditor/Video/MP4Writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Platform::Media;

std::shared_ptr<VideoConverter> VideoConverter::converterForVideo(const QString& path) {
    (void)path;
    return std::shared_ptr<VideoConverter>(new VideoConverter);
}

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
    QString candidate = folder.filePath(source.completeBaseName() + QStringLiteral(".mp4"));
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1 (%2).mp4").arg(source.completeBaseName()).arg(n));
    return candidate;
}

VideoConverter::~VideoConverter() {
    if (m_writer)
        m_writer->cancel();
}

void VideoConverter::cancelConversion() {
    if (m_writer)
        m_writer->cancel();
}

void VideoConverter::convertAsynchronouslyToMPEG4WithFileURL(const QString& path,
                                                              std::weak_ptr<ConverterProgressDelegateProtocol> delegate) {
    const QString destination = destinationForMovie(path);
    auto finish = [delegate, destination, path](bool success, const Platform::Error& error) {
        const auto receiver = delegate.lock();
        if (!receiver)
            return;
        if (success ? receiver->shouldDeleteSourceOnCompletion() : receiver->shouldDeleteSourceOnFailure())
            QFile::remove(path);
        receiver->convertedMP4FilePath(destination, success, error);
    };
    Platform::Error openError;
    const auto asset = Asset::open(path, &openError);
    if (!asset) {
        Platform::DispatchQueue::main()->async([finish, openError] { finish(false, openError); });
        return;
    }
    m_writer = std::make_shared<MP4Writer>();
    m_writer->setMixAudioTracks(true);
    std::weak_ptr<MP4Writer> weakWriter = m_writer;
    std::weak_ptr<bool> alive = m_alive;
    m_writer->writeAsset(std::make_shared<const Composition>(Composition::fromAsset(asset)), destination,
                         [this, alive, weakWriter, delegate, finish](quint32 status) {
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
                                 const bool success = writer->completedSuccessfully();
                                 const Platform::Error error = writer->error();
                                 Platform::DispatchQueue::main()->async([this, alive, finish, success, error] {
                                     if (!alive.expired() && m_writer) {
                                         m_writer->waitUntilFinished();
                                         m_writer.reset();
                                     }
                                     finish(success, error);
                                 });
                             }
                         });
}

namespace {

// Hears one conversion and hands its outcome on; it keeps the converter until then.
class RecordingConversion : public ConverterProgressDelegateProtocol {
public:
    explicit RecordingConversion(VideoConverter::RecordingDone done) : m_done(std::move(done)) {}
    void percentageCompleted(float) override {}
    void convertedMP4FilePath(const QString& path, bool success, const Platform::Error& error) override {
        auto done = std::move(m_done);
        m_converter.reset();
        m_self.reset(); // may end this object: nothing after this line touches it
        if (done)
            done(success ? path : QString(), success ? Platform::Error() : error);
    }
    bool shouldDeleteSourceOnCompletion() override { return true; }
    std::shared_ptr<VideoConverter> m_converter;
    std::shared_ptr<RecordingConversion> m_self;

private:
    VideoConverter::RecordingDone m_done;
};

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
    if (!isQuickTime(path) && asset->tracksWithMediaType(MediaType::Audio).size() <= 1) {
        Platform::DispatchQueue::main()->async([done, path] { done(path, {}); });
        return;
    }
    auto conversion = std::make_shared<RecordingConversion>(std::move(done));
    conversion->m_self = conversion;
    conversion->m_converter = converterForVideo(path);
    const auto converter = conversion->m_converter;
    converter->convertAsynchronouslyToMPEG4WithFileURL(path, conversion);
}
