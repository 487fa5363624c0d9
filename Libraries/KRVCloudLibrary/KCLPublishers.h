#pragma once

#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"
#include "Libraries/KRVCloud/KRVStorage.h"
#include "Libraries/KRVCloudLibrary/KCLCore.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Progress.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// The user-cancelled error of a publish: NSCocoaErrorDomain 3072.
Platform::Error KCLUserCancelledError();

// The second step of a share: publishing an uploaded file's storage id.
class KCLCloudPublisher {
public:
    virtual ~KCLCloudPublisher() = default;
    using Completion =
        std::function<void(KCLCloudPublisher& publisher, const Platform::Error& error)>;
    // The completion runs at most once per publish.
    virtual void publishStorageID(const QString& storageID, Completion completion) = 0;
    virtual void cancel() = 0;
    virtual QString publishID() const = 0;
    virtual std::shared_ptr<Platform::Progress> publishProgress() const = 0;
};

// Publishes to a destination (and folder) and follows the service's job: its status every
// 0.25 s of `clock` on the main thread, one request in flight at a time, for at most ten
// minutes (`setPollingLimit`).
class KCLDestinationPublisher : public KCLCloudPublisher,
                                public std::enable_shared_from_this<KCLDestinationPublisher> {
public:
    static std::shared_ptr<KCLDestinationPublisher>
    make(const QString& folderID, const KCLDestination& destination, std::shared_ptr<KCLCore> core,
         Platform::Clock& clock = Platform::Clock::system());
    ~KCLDestinationPublisher() override;

    void publishStorageID(const QString& storageID, Completion completion) override;
    void cancel() override;
    QString publishID() const override;
    std::shared_ptr<Platform::Progress> publishProgress() const override;

    static constexpr std::chrono::milliseconds kPollingInterval{250};
    static void setPollingLimit(std::chrono::milliseconds limit);

private:
    KCLDestinationPublisher() = default;
    void startPolling(const KCLJob& job);
    void stopPolling();
    void tick();
    void handleStatus(const std::optional<KCLJobStatus>& status, const Platform::Error& error);
    void finish(const Platform::Error& error);

    QString m_folderID;
    KCLDestination m_destination;
    std::shared_ptr<KCLCore> m_core;
    mutable std::mutex m_mutex;
    QString m_publishID;
    std::shared_ptr<Platform::Progress> m_progress;
    Completion m_completion;
    bool m_cancelled = false;
    // Main thread only.
    Platform::Clock* m_clock = nullptr;
    Platform::Timer m_timer;
    KCLJob m_job;
    bool m_inFlight = false;
    std::chrono::milliseconds m_pollingSince{0};
    std::shared_ptr<KCLDestinationPublisher> m_selfWhilePolling;
};

// Publishes to the user's own captures with a hint, in one request.
class KCLCapturePublisher : public KCLCloudPublisher,
                            public std::enable_shared_from_this<KCLCapturePublisher> {
public:
    static std::shared_ptr<KCLCapturePublisher> make(std::shared_ptr<KRVAccount> account,
                                                     const KCLEndpoint& endpoint,
                                                     const QString& hintTopic,
                                                     const QString& hintInfo);
    void publishStorageID(const QString& storageID, Completion completion) override;
    void cancel() override;
    QString publishID() const override { return {}; }
    std::shared_ptr<Platform::Progress> publishProgress() const override { return nullptr; }

private:
    KCLCapturePublisher() = default;
    std::shared_ptr<KRVAccountHTTPSession> m_session;
    QString m_hintTopic;
    QString m_hintInfo;
    std::mutex m_mutex;
    Completion m_completion;
};

// Both steps for one local file: the storage upload, then the publisher. Both handlers run
// once; a failed upload reaches both with its error.
class KCLFileUploader : public std::enable_shared_from_this<KCLFileUploader> {
public:
    using UploadCompletion =
        std::function<void(const QString& remoteFileID, const Platform::Error& error)>;
    static std::shared_ptr<KCLFileUploader> make(std::shared_ptr<KRVStorage> storage,
                                                 const QString& localFile);

    void uploadToRemoteFileName(const QString& remoteName,
                                std::shared_ptr<KCLCloudPublisher> publisher,
                                UploadCompletion uploadCompletion,
                                KCLCloudPublisher::Completion publishCompletion);
    void cancelUpload();
    static void clearPendingUploadsForStorage(KRVStorage& storage);

    // Upload (two units) and publish, as one.
    const std::shared_ptr<Platform::Progress>& progress() const { return m_progress; }
    std::shared_ptr<Platform::Progress> uploadProgress() const;
    std::shared_ptr<Platform::Progress> publishProgress() const;

private:
    KCLFileUploader() = default;
    void uploadDidComplete(const QString& remoteFileID, const Platform::Error& error);

    std::shared_ptr<KRVStorage> m_storage;
    QString m_localFile;
    std::shared_ptr<Platform::Progress> m_progress;
    mutable std::mutex m_mutex;
    std::shared_ptr<KRVStorageUpload> m_upload;
    std::shared_ptr<KCLCloudPublisher> m_publisher;
    UploadCompletion m_uploadCompletion;
    KCLCloudPublisher::Completion m_publishCompletion;
    bool m_cancelled = false;
};
