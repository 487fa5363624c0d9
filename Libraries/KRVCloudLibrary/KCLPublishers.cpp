/*
 * Uploads a local file to storage and has the cloud library publish it. KCLFileUploader runs the
 * upload and then passes the remote file's ID to a publisher. KCLDestinationPublisher starts a job
 * and polls its status on a timer until it completes, fails or runs out of time, while
 * KCLCapturePublisher sends one request whose reply is the result. In each class a mutex guards
 * the stored completion, which is moved out under the lock and called outside it, so that
 * whichever of result and cancel comes first is the one reported.
 */
#include "Libraries/KRVCloudLibrary/KCLPublishers.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace {
// Ten minutes, or 600,000 ms, shared by every destination publisher. Each tick reads it afresh, so
// a change also reaches polls already running; it is atomic because setter and tick may be on
// different threads.
std::atomic<qint64> g_pollingLimitMs{10 * 60 * 1000};

// The codes tell the failures apart: 0 for a failed job, 1 for a reply without a job, 2 for the
// time limit. The downloader uses 3 in the same domain for an unusable file name.
Platform::Error libraryError(qint64 code, const QString& message) {
    return Platform::Error{QString::fromLatin1(kKCLErrorDomain), code, message, {}, {}};
}
} // namespace

// Lies in the general domain, not the library's, so handlers recognise a cancel by domain and code
// together. The downloader reports the same error.
Platform::Error KCLUserCancelledError() {
    return Platform::Error{QString::fromLatin1(Platform::kGeneralErrorDomain),
                           3072,
                           QStringLiteral("The share was cancelled."),
                           {},
                           {}};
}

// MARK: destination publisher

std::shared_ptr<KCLDestinationPublisher>
KCLDestinationPublisher::make(const QString& folderID, const KCLDestination& destination,
                              std::shared_ptr<KCLCore> core, Platform::Clock& clock) {
    std::shared_ptr<KCLDestinationPublisher> publisher(new KCLDestinationPublisher);
    // Only the address is kept: the clock must outlive the publisher.
    publisher->m_clock = &clock;
    publisher->m_folderID = folderID;
    publisher->m_destination = destination;
    publisher->m_core = std::move(core);
    return publisher;
}

KCLDestinationPublisher::~KCLDestinationPublisher() = default;

void KCLDestinationPublisher::setPollingLimit(std::chrono::milliseconds limit) {
    g_pollingLimitMs = limit.count();
}

QString KCLDestinationPublisher::publishID() const {
    std::lock_guard lock(m_mutex);
    return m_publishID;
}

std::shared_ptr<Platform::Progress> KCLDestinationPublisher::publishProgress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

// Each publish gets a fresh progress object, so one fetched earlier from publishProgress() no
// longer moves. The flag is reset as well: a cancel made before this call does not stop it, and
// KCLFileUploader checks a flag of its own first.
void KCLDestinationPublisher::publishStorageID(const QString& storageID, Completion completion) {
    auto progress = Platform::Progress::make(100);
    // -1 marks the amount as unknown until a status brings a percentage.
    progress->setCompletedUnitCount(-1);
    {
        std::lock_guard lock(m_mutex);
        m_progress = progress;
        m_completion = std::move(completion);
        m_cancelled = false;
    }
    // Until polling starts, nothing here owns the publisher; if its owner lets go while the
    // request runs, the completion is dropped.
    const std::weak_ptr<KCLDestinationPublisher> weak = weak_from_this();
    m_core->publishStorageID(
        storageID, m_destination.destinationID, m_folderID,
        [weak](const std::optional<KCLJob>& job, const Platform::Error& error) {
            const auto self = weak.lock();
            if (!self)
                return;
            if (!error.isNull()) {
                Platform::log("KCLFileUploader publish error: %@", error.description());
                self->finish(error);
                return;
            }
            if (!job) {
                self->finish(
                    libraryError(1, QStringLiteral("The cloud library started no publish.")));
                return;
            }
            Platform::DispatchQueue::main()->async([self, job = *job] {
                {
                    // A cancel may have come between the reply and this block. A timer started now
                    // would run on to the time limit, because handleStatus returns early once
                    // cancelled and does not stop it.
                    std::lock_guard lock(self->m_mutex);
                    if (self->m_cancelled)
                        return;
                }
                self->startPolling(job);
            });
        });
}

void KCLDestinationPublisher::startPolling(const KCLJob& job) {
    m_job = job;
    m_inFlight = false;
    // Monotonic time, so that setting the system clock neither shortens nor stretches the limit.
    m_pollingSince = m_clock->monotonicNow();
    // While it polls, the timer holds the publisher.
    m_selfWhilePolling = shared_from_this();
    // The callback holds a bare this, valid only because m_selfWhilePolling is set before the
    // timer starts and released after it is cancelled. Keep that order.
    m_timer = m_clock->schedule(
        kPollingInterval, [this] { tick(); }, true);
}

// Callers go on to use members after this returns, as tick does when it calls finish. A second
// call finds no reference to release and only cancels the timer again.
void KCLDestinationPublisher::stopPolling() {
    m_timer.cancel();
    // The last reference may be this one: keep the object alive to the end of the call.
    const auto keep = std::move(m_selfWhilePolling);
    m_selfWhilePolling.reset();
    // The block does nothing but hold the reference; the publisher can go once the main queue has
    // run it.
    if (keep)
        Platform::DispatchQueue::main()->async([keep] {});
}

void KCLDestinationPublisher::tick() {
    // Checked before the in-flight test, so a status request that never gets an answer still ends
    // in a timeout.
    if ((m_clock->monotonicNow() - m_pollingSince).count() > g_pollingLimitMs.load()) {
        stopPolling();
        finish(libraryError(
            2, QStringLiteral("The cloud library did not finish the publish in time.")));
        return;
    }
    // One status request at a time: a slow reply is waited for, not piled on.
    if (m_inFlight)
        return;
    m_inFlight = true;
    const std::weak_ptr<KCLDestinationPublisher> weak = weak_from_this();
    m_core->jobStatusForJobID(m_job.jobID, [weak](const std::optional<KCLJobStatus>& status,
                                                  const Platform::Error& error) {
        Platform::DispatchQueue::main()->async([weak, status, error] {
            if (const auto self = weak.lock()) {
                // Cleared before the status is handled, for errors too, or no later tick would
                // send a request.
                self->m_inFlight = false;
                self->handleStatus(status, error);
            }
        });
    });
}

// Decides from one status reply whether polling goes on. A reply that arrives after a cancel or
// after the completion was used is ignored.
void KCLDestinationPublisher::handleStatus(const std::optional<KCLJobStatus>& status,
                                           const Platform::Error& error) {
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled || !m_completion)
            return;
    }
    // One failed request ends the whole publish; there is no retry.
    if (!error.isNull()) {
        stopPolling();
        finish(error);
        return;
    }
    // Neither error nor status: the next tick asks again.
    if (!status)
        return;
    if (status->jobStatus == KCLJobStateFailed) {
        stopPolling();
        finish(libraryError(0, QStringLiteral("The cloud library could not publish the file.")));
        return;
    }
    // Stored before finish below, so the completion handler can already read publishID(). A later
    // reply without an ID keeps the earlier one.
    if (!status->publishID.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_publishID = status->publishID;
    }
    if (status->jobStatus == KCLJobStateCompleted) {
        finish({});
        stopPolling();
        return;
    }
    const auto progress = publishProgress();
    // Both counts are set each time because the two cases use different totals: -1 of 1 without a
    // percentage, and 42 of 100 for 42.7, whose fraction is cut off.
    if (status->percentComplete == -1) {
        progress->setCompletedUnitCount(-1);
        progress->setTotalUnitCount(1);
    } else {
        progress->setCompletedUnitCount(qint64(status->percentComplete));
        progress->setTotalUnitCount(100);
    }
}

void KCLDestinationPublisher::finish(const Platform::Error& error) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        completion = std::move(m_completion);
        m_completion = nullptr;
    }
    // Called without the lock: the handler receives this publisher and may ask for publishID(),
    // which locks the same non-recursive mutex.
    if (completion)
        completion(*this, error);
}

// Sets the flag at once, so blocks already queued see it, and does the rest on the main thread,
// where polling is started. Called from there, it runs the completion before it returns.
void KCLDestinationPublisher::cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    const auto finishCancelled = [self = shared_from_this()] {
        self->stopPolling();
        self->finish(KCLUserCancelledError());
    };
    // Without an application object main is null and matches no thread, so the work is queued.
    if (QThread* main =
            QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
        main == QThread::currentThread())
        finishCancelled();
    else
        Platform::DispatchQueue::main()->async(finishCancelled);
}

// MARK: capture publisher

std::shared_ptr<KCLCapturePublisher> KCLCapturePublisher::make(std::shared_ptr<KRVAccount> account,
                                                               const KCLEndpoint& endpoint,
                                                               const QString& hintTopic,
                                                               const QString& hintInfo) {
    std::shared_ptr<KCLCapturePublisher> publisher(new KCLCapturePublisher);
    publisher->m_session =
        KRVAccountHTTPSession::sessionWithAccount(std::move(account), endpoint.capturesURL());
    publisher->m_hintTopic = hintTopic;
    publisher->m_hintInfo = hintInfo;
    return publisher;
}

// The reply's content is ignored; only its error counts. The publisher is held weakly, so
// releasing it early drops the completion.
void KCLCapturePublisher::publishStorageID(const QString& storageID, Completion completion) {
    {
        std::lock_guard lock(m_mutex);
        m_completion = std::move(completion);
    }
    const QVariantMap body{{QStringLiteral("PublishRequests"),
                            QVariantList{QVariantMap{{QStringLiteral("KorvaneFileId"), storageID},
                                                     {QStringLiteral("HintTopic"), m_hintTopic},
                                                     {QStringLiteral("Hint"), m_hintInfo}}}}};
    const std::weak_ptr<KCLCapturePublisher> weak = weak_from_this();
    m_session->POST(QStringLiteral("me/publishes"), body,
                    [weak](const QJsonValue&, const Platform::Error& error) {
                        const auto self = weak.lock();
                        if (!self)
                            return;
                        Completion done;
                        {
                            std::lock_guard lock(self->m_mutex);
                            done = std::move(self->m_completion);
                            self->m_completion = nullptr;
                        }
                        if (done)
                            done(*self, error);
                    });
}

// The POST is not withdrawn, so the library may still make the publish; its reply then finds no
// completion. The handler runs on the caller's thread, before this returns.
void KCLCapturePublisher::cancel() {
    Completion done;
    {
        std::lock_guard lock(m_mutex);
        done = std::move(m_completion);
        m_completion = nullptr;
    }
    if (done)
        done(*this, KCLUserCancelledError());
}

// MARK: file uploader

std::shared_ptr<KCLFileUploader> KCLFileUploader::make(std::shared_ptr<KRVStorage> storage,
                                                       const QString& localFile) {
    std::shared_ptr<KCLFileUploader> uploader(new KCLFileUploader);
    uploader->m_storage = std::move(storage);
    uploader->m_localFile = localFile;
    uploader->m_progress = Platform::Progress::make(0);
    return uploader;
}

// Null until uploadToRemoteFileName has started an upload.
std::shared_ptr<Platform::Progress> KCLFileUploader::uploadProgress() const {
    std::lock_guard lock(m_mutex);
    return m_upload ? m_upload->progress() : nullptr;
}

// Takes the publisher's lock while holding the uploader's. A publisher must therefore not call
// back into the uploader under its own lock; finish calls its handler after unlocking.
std::shared_ptr<Platform::Progress> KCLFileUploader::publishProgress() const {
    std::lock_guard lock(m_mutex);
    return m_publisher ? m_publisher->publishProgress() : nullptr;
}

// The publisher may be null, which makes this an upload alone. The members are stored before the
// completion handler is set at the end, since uploadDidComplete reads them.
void KCLFileUploader::uploadToRemoteFileName(const QString& remoteName,
                                             std::shared_ptr<KCLCloudPublisher> publisher,
                                             UploadCompletion uploadCompletion,
                                             KCLCloudPublisher::Completion publishCompletion) {
    const auto upload = m_storage->uploadFromFile(m_localFile, remoteName);
    {
        std::lock_guard lock(m_mutex);
        m_publisher = std::move(publisher);
        m_uploadCompletion = std::move(uploadCompletion);
        m_publishCompletion = std::move(publishCompletion);
        m_upload = upload;
    }
    m_progress->setTotalUnitCount(2);
    // The upload takes both units, so this progress says nothing about the publish;
    // publishProgress() reports that separately.
    m_progress->addChild(upload->progress(), 2);
    const std::weak_ptr<KCLFileUploader> weak = weak_from_this();
    m_progress->setCancellationHandler([weak] {
        Platform::DispatchQueue::main()->async([weak] {
            if (const auto self = weak.lock())
                self->cancelUpload();
        });
    });
    upload->setCompletionHandler([weak](const QString& remoteFileID, const Platform::Error& error) {
        if (const auto self = weak.lock())
            self->uploadDidComplete(remoteFileID, error);
    });
}

void KCLFileUploader::uploadDidComplete(const QString& remoteFileID, const Platform::Error& error) {
    UploadCompletion uploaded;
    KCLCloudPublisher::Completion published;
    std::shared_ptr<KCLCloudPublisher> publisher;
    std::shared_ptr<KRVStorageUpload> upload;
    {
        std::lock_guard lock(m_mutex);
        uploaded = std::move(m_uploadCompletion);
        m_uploadCompletion = nullptr;
        publisher = m_publisher;
        upload = m_upload;
        // The publish handler is taken only when no publish will follow. Otherwise it stays stored
        // for the publisher's callback below.
        if (!error.isNull() || !publisher || m_cancelled) {
            published = std::move(m_publishCompletion);
            m_publishCompletion = nullptr;
        }
    }
    // The storage drops the task after failures as well as successes, and before any handler runs.
    if (upload)
        m_storage->finishTask(upload);
    if (uploaded)
        uploaded(remoteFileID, error);
    // A failed or cancelled upload ends the publish too: both handlers hear of it.
    if (!error.isNull() || (m_cancelled && publisher)) {
        // A cancel that came too late to stop the upload leaves error null: the upload handler
        // hears of success, the publish handler of the cancel.
        if (published && publisher)
            published(*publisher, error.isNull() ? KCLUserCancelledError() : error);
        return;
    }
    if (!publisher)
        return;
    const std::weak_ptr<KCLFileUploader> weak = weak_from_this();
    // The publisher passes itself by reference, and the handler gets that same reference; it is
    // good for the length of the call.
    publisher->publishStorageID(remoteFileID,
                                [weak](KCLCloudPublisher& done, const Platform::Error& failure) {
                                    const auto self = weak.lock();
                                    if (!self)
                                        return;
                                    KCLCloudPublisher::Completion handler;
                                    {
                                        std::lock_guard lock(self->m_mutex);
                                        handler = std::move(self->m_publishCompletion);
                                        self->m_publishCompletion = nullptr;
                                    }
                                    if (handler)
                                        handler(done, failure);
                                });
}

// Both cancels run outside the lock. On the main thread a destination publisher's cancel calls its
// completion directly, which leads to the callback set in uploadDidComplete and locks m_mutex
// again. The flag covers an upload that finishes anyway: no publish is started after it.
void KCLFileUploader::cancelUpload() {
    std::shared_ptr<KRVStorageUpload> upload;
    std::shared_ptr<KCLCloudPublisher> publisher;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        upload = m_upload;
        publisher = m_publisher;
    }
    if (upload)
        upload->cancel();
    if (publisher)
        publisher->cancel();
}

void KCLFileUploader::clearPendingUploadsForStorage(KRVStorage& storage) {
    // Must be matched by commitBatch, so a way out of the loop added later has to commit as well.
    storage.beginBatch();
    for (const auto& task : storage.tasks())
        storage.finishTask(task);
    storage.commitBatch();
}
