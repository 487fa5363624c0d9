/*
 * Turns a video composition into an animated GIF on background queues and reports the outcome
 * through a callback. createGIFFromComposition checks the request, fills a Job and hands it to
 * runJob; there a second queue makes the frames while runJob writes them, with a small bounded
 * buffer in between. complete then runs on the main queue, moves the new file into place or
 * removes it, and calls back. The Job is shared by these stages and stays alive until the last one
 * lets go of it. Cancelling is a flag in the Job that the stages look at between frames.
 */
#include "QuorbitEditor/Video/GIFExporter.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Libraries/Gifloom/GifloomWriter.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/UserNotifications.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Video/AssetAdditions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include <sys/stat.h>

using Platform::Media::MediaTime;

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("GIFExporter", text);
}

// Returned by reference so that setGIFOpener can assign to it. It is empty until then, and
// complete tests for that before calling.
std::function<void(const QString&)>& gifOpener() {
    static std::function<void(const QString&)> opener;
    return opener;
}

// While this is empty, an export makes a plain GifloomWriter.
std::function<std::unique_ptr<GifloomWriter>()>& writerMaker() {
    static std::function<std::unique_ptr<GifloomWriter>()> maker;
    return maker;
}

// The exporter's own failures share code 1 and differ in their message; a failed rename is
// reported in the POSIX domain with its errno instead.
Platform::Error exportError(const QString& message) {
    return Platform::Error{QString::fromLatin1(GIFExporter::kErrorDomain), 1, message, {}, {}};
}

} // namespace

// Everything one export needs, held by shared_ptr because the worker, the frame-making block and
// the main queue each use it in turn or at once. Apart from the cancel flag it has no locking: the
// fields are filled before the work is queued, and the later stages rely on that order.
struct GIFExporter::Job {
    std::unique_ptr<FrameGenerator> generator;
    GIFExportProperties properties;
    std::unique_ptr<GifloomWriter> writer;
    std::shared_ptr<ProgressWindow> progress;
    // Atomic because cancel() may set it while the two stages are reading it on other threads.
    std::atomic<bool> cancelled{false};
    QString outputFileURL, writingURL, sourceURL;
    QSize size;
    SaveOperation operation = Platform::Document::SaveOperationSaveAs;
    int frameRate = 0;
    MediaTime rounded;
    Finished finished;
    // Whether the writer took its file and all its settings; if not, runJob makes no frames and
    // goes straight to reporting the error.
    bool setUp = false;
    Platform::Error error;
};

// The exporter has to be owned by a shared_ptr from the start, since the export calls
// shared_from_this to stay alive while its work is queued.
std::shared_ptr<GIFExporter> GIFExporter::create(Presentation presentation) {
    return std::shared_ptr<GIFExporter>(new GIFExporter(presentation));
}

void GIFExporter::setGIFOpener(std::function<void(const QString&)> opener) {
    gifOpener() = std::move(opener);
}

void GIFExporter::setWriterMaker(std::function<std::unique_ptr<GifloomWriter>()> maker) {
    writerMaker() = std::move(maker);
}

// Cuts the duration down to whole frames: 2.57 seconds at 5 FPS is 12.85 frames and becomes 12/5,
// or 2.4 seconds. Anything shorter than one frame becomes 0, which createGIFFromComposition turns
// away.
MediaTime GIFExporter::roundedDuration(const MediaTime& duration, int fps) {
    return duration.convertScale(fps, MediaTime::Rounding::RoundTowardZero);
}

// Times are made from the frame number and not by adding up steps, so no rounding error builds up.
// The end is exclusive: 12/5 at 5 FPS gives 12 times, from 0/5 to 11/5.
std::vector<MediaTime> GIFExporter::frameTimes(const MediaTime& rounded, int fps) {
    std::vector<MediaTime> times;
    if (!rounded.isNumeric() || fps < 1)
        return times;
    for (std::int64_t i = 0; MediaTime::make(i, fps) < rounded; ++i)
        times.push_back(MediaTime::make(i, fps));
    return times;
}

// Needs a duration above zero, which createGIFFromComposition has checked. The last frame stays
// below 100: 2.2 of 2.4 seconds is about 92 percent.
float GIFExporter::progressPercent(const MediaTime& time, const MediaTime& rounded) {
    return float(time.seconds() / rounded.seconds()) * 100.0f;
}

// The fade runs to zero on the last frame itself. With the last frame at 2.2 seconds and a fade of
// 1 second, the opacity is 1 up to 1.2, 0.8 at 1.4 and 0 at 2.2. A fade longer than the video
// starts part way: with the last frame at 0.4, the first one already has 0.4.
double GIFExporter::fadeOpacity(const MediaTime& time, const MediaTime& lastFrame,
                                const MediaTime& fade) {
    // Also keeps a fade of zero out of the division below.
    if (!(fade > MediaTime::zero()))
        return 1;
    if (time < lastFrame - fade)
        return 1;
    return (lastFrame - time).seconds() / fade.seconds();
}

std::optional<QSize> GIFExporter::outputSize(const QSizeF& videoSize,
                                             const GIFExportProperties& properties,
                                             Platform::Error* error) {
    const QSizeF size = properties.shouldScale
                            ? QSizeF(videoSize.width() * properties.scaleWidthPercent / 100.0,
                                     videoSize.height() * properties.scaleHeightPercent / 100.0)
                            : QSizeF(properties.width, properties.height);
    // Fractions are dropped before the limits are tested: 1919 × 1079 at 40 percent is 767.6 ×
    // 431.6 and becomes 767 × 431. The values stay doubles until they have passed, so neither the
    // area nor the casts can overflow.
    const double width = std::trunc(size.width()), height = std::trunc(size.height());
    QString problem;
    // Written as a negated test so that a NaN, which fails every comparison, is refused here as
    // well.
    if (!(width >= 1 && height >= 1))
        problem = tr("The GIF would be smaller than one pixel.");
    else if (width > kMaxSide || height > kMaxSide)
        problem = tr("The GIF would be wider or taller than %1 pixels.").arg(kMaxSide);
    else if (width * height > double(kMaxArea))
        problem = tr("The GIF would have more than %1 million pixels.").arg(kMaxArea / 1'000'000);
    if (!problem.isEmpty()) {
        if (error)
            *error = exportError(problem);
        return std::nullopt;
    }
    return QSize(int(width), int(height));
}

// The limits belong to the lower group: exactly 30 seconds counts as 10 - 30, and exactly 10 as 5
// - 10.
QString GIFExporter::usageBucket(double seconds) {
    if (seconds > 30)
        return QStringLiteral("GIF 30+ sec");
    if (seconds > 10)
        return QStringLiteral("GIF 10 - 30 sec");
    if (seconds > 5)
        return QStringLiteral("GIF 5 - 10 sec");
    return QStringLiteral("GIF 0 - 5 sec");
}

// Counts each export twice, once under the general key and once under the key for its length.
void GIFExporter::reportDataWithDuration(double seconds) {
    DataCollector& collector = DataCollector::sharedDataCollector();
    collector.incrementKey(QStringLiteral("Animated Gif Created"), QStringLiteral("Animated Gif"),
                           float(seconds));
    collector.incrementKey(usageBucket(seconds), QStringLiteral("Animated Gif"), float(seconds));
}

// Only the last extension is replaced, so "a.b.mov" gives "a.b.gif". An empty answer from the
// incrementor falls back to the name without a number.
QString GIFExporter::createGoodFilenameForURL(const QString& url) {
    const QString name = QFileInfo(url).completeBaseName() + QStringLiteral(".gif");
    const QString plain = QDir(AutoSaveDirectoryHelper::autoSaveDirectory()).filePath(name);
    const QString numbered = FileNameIncrementor().increment(plain, true);
    return numbered.isEmpty() ? plain : numbered;
}

// Blocks in a modal alert; the first button is Continue, so true means to go on.
bool GIFExporter::alertVideoIsOver30SecondsAndContinue() {
    Platform::Alert alert;
    alert.messageText = tr("Keep GIFs under 30 seconds in length for best results. Would you like "
                           "to continue anyway?");
    alert.buttons = {tr("Continue"), tr("Cancel")};
    return alert.runModal() == Platform::Alert::kFirstButtonReturn;
}

void GIFExporter::notifyUserAboutCompletedCaptures() {
    static Platform::UserNotifications notifications(QStringLiteral("Vistrel"));
    Platform::UserNotifications::Notification notification;
    notification.title = tr("File Complete");
    notification.body = tr("The GIF file is now available in the Vistrel Editor tray.");
    notifications.deliver(notification);
}

// Only asks for the stop and returns at once. The callback comes later from complete, once the
// stages have noticed the flag; without a running export nothing happens.
void GIFExporter::cancel() {
    if (m_running)
        m_running->cancelled = true;
}

// The checks run on the caller's thread and may show modal alerts. Whichever way the export goes,
// `finished` is called once if it is set: straight from here when a check fails, otherwise from
// complete.
void GIFExporter::createGIFFromComposition(
    const std::shared_ptr<const Platform::Media::Composition>& composition,
    const QString& outputFileURL, const GIFExportProperties& properties, SaveOperation operation,
    const QString& originalURL, Finished finished) {
    // Holds `finished` by reference, so it must not be used after the callback has been moved into
    // the job.
    auto end = [&finished](Outcome outcome, const Platform::Error& error = {}) {
        if (finished)
            finished(outcome, error);
    };
    if (!composition)
        return end(Outcome::Failed, exportError(tr("There is no video to make a GIF of.")));
    // A stored rate outside the menu's would divide by zero; the settings clamp it, and so
    // does the exporter for settings made elsewhere.
    const int fps = std::clamp(properties.fps, 1, 30);
    const MediaTime duration = composition->duration();
    const double seconds = duration.seconds();
    // Asked before anything is reported or created, so declining leaves no trace. Without a user
    // interface a long video simply goes ahead.
    if (seconds >= 30.0 && interactive() && !alertVideoIsOver30SecondsAndContinue())
        return end(Outcome::Declined);
    if (interactive())
        reportDataWithDuration(seconds);
    const MediaTime rounded = roundedDuration(duration, fps);
    if (!rounded.isNumeric() || rounded.value <= 0) {
        Platform::log(QStringLiteral("ERROR: Couldn't create GIF from composition because the "
                                     "source movie was too short: rounded duration = %@"),
                      QString::number(rounded.isNumeric() ? rounded.seconds() : 0.0, 'f', 6));
        // Filled in even when it is not shown, because its message also serves as the error text.
        Platform::Alert alert;
        alert.messageText = tr("Selection Duration is Too Short");
        alert.informativeText = tr("Please expand your selection and try again.");
        alert.buttons = {tr("OK")};
        if (interactive())
            alert.runModal();
        return end(Outcome::TooShort, exportError(alert.messageText));
    }
    Platform::Error error;
    const std::optional<QSize> size =
        outputSize(AssetAdditions::effectiveSize(*composition), properties, &error);
    if (!size) {
        if (interactive()) {
            Platform::Alert alert;
            alert.messageText = tr("The GIF could not be created.");
            alert.informativeText = error.message;
            alert.buttons = {tr("OK")};
            alert.runModal();
        }
        return end(Outcome::Failed, error);
    }

    auto job = std::make_shared<Job>();
    job->properties = properties;
    job->properties.fps = fps;
    job->outputFileURL = outputFileURL;
    job->sourceURL = originalURL;
    job->size = *size;
    job->operation = operation;
    job->frameRate = fps;
    job->rounded = rounded;
    job->finished = std::move(finished);
    // Written beside the output under a hidden name: the old file stays until the new one is
    // whole (a GIF exported over itself is still read from its own file meanwhile).
    const QFileInfo output(outputFileURL);
    // The name is the output's with a leading dot and eight random hex digits, such as
    // ".clip.1a2b3c4d.gif", so that two exports to one file do not share it. It has to lie in the
    // output's folder, since rename does not work across file systems.
    job->writingURL = output.dir().filePath(
        QStringLiteral(".%1.%2.gif")
            .arg(output.completeBaseName(), QUuid::createUuid().toString(QUuid::Id128).left(8)));
    if (interactive())
        job->progress = ProgressWindow::showWindowWithMessage(tr("Creating GIF"), true);
    job->generator = AssetAdditions::createFrameGeneratorWithVideoComposition(*composition);
    job->writer = writerMaker() ? writerMaker()() : std::make_unique<GifloomWriter>();
    GifloomWriter& writer = *job->writer;
    // The first call that fails skips the rest. The result is kept instead of returned, so a
    // failed setup takes the same way through runJob and complete as a failed write, with its
    // cleanup and alert.
    job->setUp = writer.init(job->writingURL, QSizeF(*size), 4, double(fps), true,
                             properties.numberOfTimesToPlayback) &&
                 writer.setUseDeltaFrames(true) &&
                 writer.setUseDithering(properties.ditheringEnabled) &&
                 writer.setDitheringFactor(GIFExportProperties::ditheringFactor) &&
                 writer.setUseDynamicPalette(properties.useDynamicColorMap) &&
                 writer.setComment(QString::fromLatin1(kComment));
    // Set before the work is queued, so that cancel() finds the job from the first moment.
    m_running = job;
    // The captured pointer keeps the exporter alive even if the caller lets go of it during the
    // export.
    std::shared_ptr<GIFExporter> self = shared_from_this();
    Platform::DispatchQueue::global()->async([self, job] { self->runJob(job); });
}

namespace {

// The frames between the stage that makes them and the stage that writes them: at most
// kDepth wait, so memory stays that of a few frames however long the video is.
class FrameQueue {
public:
    // One more frame can be in the hands of each stage, which makes about five in all: at 1920 ×
    // 1080 with 4 bytes a pixel, some 41 MB.
    static constexpr size_t kDepth = 3;
    struct Frame {
        QImage image;
        MediaTime time;
    };
    // False once the writing stage has stopped: making more is of no use.
    bool push(Frame frame) {
        std::unique_lock lock(m_lock);
        // A stop has to end this wait too; otherwise a maker blocked on a full queue would never
        // reach finish, and waitUntilFinished would hang.
        m_changed.wait(lock, [this] { return m_frames.size() < kDepth || m_stopped; });
        if (m_stopped)
            return false;
        m_frames.push_back(std::move(frame));
        // Wakes all waiters, because one condition variable serves push, pop and
        // waitUntilFinished, and a single wake-up could go to the wrong one.
        m_changed.notify_all();
        return true;
    }
    // The next frame; none once the making stage has finished and all are taken.
    std::optional<Frame> pop() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return !m_frames.empty() || m_finished; });
        // Being empty decides, not m_finished, so frames still waiting after finish are handed out
        // first.
        if (m_frames.empty())
            return std::nullopt;
        Frame frame = std::move(m_frames.front());
        m_frames.pop_front();
        m_changed.notify_all();
        return frame;
    }
    // The making stage must call this however its loop ends, since both pop and waitUntilFinished
    // depend on it.
    void finish() {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }
    // Frames still waiting are not taken out; they go when the queue is destroyed.
    void stop() {
        std::lock_guard lock(m_lock);
        m_stopped = true;
        m_changed.notify_all();
    }
    void waitUntilFinished() {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_finished; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Frame> m_frames;
    bool m_finished = false, m_stopped = false;
};

} // namespace

// Runs on a global queue and blocks it until the last frame is written. Failures are gathered in
// `ok` and the job's error instead of returning early, so that complete is reached in every case.
void GIFExporter::runJob(const std::shared_ptr<Job>& job) {
    GifloomWriter& writer = *job->writer;
    bool ok = job->setUp && job->generator;
    if (!job->generator)
        job->error = exportError(tr("The video gives no frames."));
    const std::vector<MediaTime> times = frameTimes(job->rounded, job->frameRate);
    const MediaTime step = MediaTime::make(1, job->frameRate);
    // The time of the final frame, one step before the end: 12/5 - 1/5 = 11/5. The fade is
    // measured back from here.
    const MediaTime last = job->rounded - step;
    bool cancelled = false;
    // Two stages on two threads: decoding, scaling and fading the next frames here while the
    // writer quantises and compresses the one before; each takes about half of a frame's work.
    auto queue = std::make_shared<FrameQueue>();
    if (ok) {
        auto making = Platform::DispatchQueue::makeSerial(QStringLiteral("GIFExporter.frames"));
        // The block holds the job and the queue by shared_ptr and has its own copy of the times.
        // It does not touch the writer, which belongs to the loop below.
        making->async([job, queue, times, last] {
            const QSizeF maxSize(job->size);
            for (const MediaTime& time : times) {
                if (job->cancelled)
                    break;
                const QImage image = job->generator->generateFrameWithTime(time, maxSize);
                if (image.isNull()) {
                    Platform::log(
                        QStringLiteral("WARNING: Failed to generate an image for time at %@"),
                        QString::number(time.seconds(), 'f', 6));
                    // A frame that cannot be made is left out, and the export goes on with the
                    // next.
                    continue;
                }
                const double opacity = fadeOpacity(time, last, job->properties.fadeToBlackDuration);
                // Premultiplied BGRA cleared to nothing: a partly opaque frame is a darker one,
                // and the last frame of a fade is all zero bytes.
                QImage buffer(job->size, QImage::Format_ARGB32_Premultiplied);
                buffer.fill(Qt::transparent);
                {
                    // The inner scope ends the painter before the buffer is moved into the queue;
                    // a painter must not be active on an image that is handed on.
                    QPainter painter(&buffer);
                    painter.setOpacity(opacity);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                    // Drawn into the full target rectangle, so the buffer has exactly the size the
                    // writer was set up with, whatever size the generator returned.
                    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(job->size)), image);
                }
                if (!queue->push({std::move(buffer), time}))
                    break;
            }
            queue->finish();
        });
        while (std::optional<FrameQueue::Frame> frame = queue->pop()) {
            ok = writer.writeFrame(frame->image.constBits(), frame->image.bytesPerLine());
            // A cancel can come from cancel() or from the progress window. Passing it on to the
            // job's flag stops the making stage too, which does not look at the window.
            if (job->cancelled || (job->progress && job->progress->wasCancelled())) {
                job->cancelled = true;
                cancelled = true;
            }
            if (!ok || cancelled)
                break;
            if (job->progress)
                job->progress->percentageCompleted(progressPercent(frame->time, job->rounded));
        }
        // The making stage ends before the job does: it reads the generator the job owns.
        queue->stop();
        queue->waitUntilFinished();
        // A cancel before the first frame was made ends the making stage with nothing written.
        cancelled = cancelled || job->cancelled;
    }
    // Finishing the file gives no percentages, so the bar only shows that work goes on.
    if (!cancelled && job->progress)
        job->progress->setIndeterminate(true);
    if (ok && !cancelled)
        ok = writer.finalize();
    // An error set earlier, such as a missing generator, is kept; otherwise the writer's own
    // message is preferred to the general one.
    if (!ok && job->error.isNull())
        job->error = exportError(writer.lastError().isEmpty() ? tr("The GIF could not be written.")
                                                              : writer.lastError());
    const bool written = ok && !cancelled;
    std::shared_ptr<GIFExporter> self = shared_from_this();
    const Platform::Error error = job->error;
    // The rest shows alerts, closes the window and clears m_running, so it belongs on the main
    // queue.
    Platform::DispatchQueue::main()->async(
        [self, job, written, cancelled, error] { self->complete(job, written, cancelled, error); });
}

void GIFExporter::complete(const std::shared_ptr<Job>& job, bool written, bool cancelled,
                           const Platform::Error& failure) {
    // The writer is destroyed before its file is renamed or removed.
    job->writer.reset();
    Platform::Error error = failure;
    if (written) {
        // giflib makes its file for its owner alone: a new GIF gets the mode of every other
        // file saved (0644), one saved over an old file keeps the old file's.
        struct stat old {};
        // The mask drops the file type bits that st_mode also carries: 0100644 becomes 0644. The
        // mode is set before the rename, so the file does not appear under its final name with the
        // wrong one.
        const mode_t mode = ::stat(QFile::encodeName(job->outputFileURL).constData(), &old) == 0
                                ? (old.st_mode & 07777)
                                : 0644;
        ::chmod(QFile::encodeName(job->writingURL).constData(), mode);
    }
    // rename replaces an existing file in one step, so the output path holds either the old GIF or
    // the whole new one.
    if (written && std::rename(QFile::encodeName(job->writingURL).constData(),
                               QFile::encodeName(job->outputFileURL).constData()) != 0) {
        // Read at once, since any later call may change errno.
        const int code = errno;
        error = Platform::Error{
            QString::fromLatin1(Platform::kPOSIXErrorDomain),
            code,
            tr("The GIF could not be saved: %1").arg(QString::fromLocal8Bit(std::strerror(code))),
            {},
            {}};
        written = false;
    }
    // Covers a cancel, a failed write and a failed rename alike, so no hidden file stays behind.
    if (!written)
        QFile::remove(job->writingURL);
    if (job->progress)
        job->progress->closeWindow();
    // Compared first, so that a job started in the meantime is not dropped.
    if (m_running == job)
        m_running.reset();
    // Tested before `written`, which is false after a cancel too; otherwise a cancel would show
    // the failure alert.
    if (cancelled) {
        if (job->finished)
            job->finished(Outcome::Cancelled, {});
        return;
    }
    if (!written) {
        if (interactive()) {
            Platform::Alert alert;
            alert.messageText = tr("The GIF could not be created.");
            alert.informativeText = error.message;
            alert.buttons = {tr("OK")};
            alert.runModal();
        }
        if (job->finished)
            job->finished(Outcome::Failed, error);
        return;
    }
    // Marked first: the document controller opens only files it knows as animated GIFs.
    GIFAdditions::setIsAnimatedGIFMetadata(job->outputFileURL, true);
    if (!job->sourceURL.isEmpty())
        CaptureMetadata::fromFile(job->sourceURL)->writeMetadataToURL(job->outputFileURL);
    // A Save To only writes a copy, so the new file is neither announced nor opened.
    if (interactive() && job->operation != Platform::Document::SaveOperationSaveTo) {
        notifyUserAboutCompletedCaptures();
        if (gifOpener())
            gifOpener()(job->outputFileURL);
    }
    // Comes last, so the callback finds the file in place with its metadata written.
    if (job->finished)
        job->finished(Outcome::Written, {});
}
