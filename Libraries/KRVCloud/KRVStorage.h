#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Progress.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class KRVAccountHTTPSession;
namespace KRVNetwork {
class Task;
}

// One upload of a file to the account's storage, streamed from disk. Its progress counts
// the file's bytes; it is finished when the server named the stored file (`remoteFileID`),
// failed with `error`, or cancelled.
class KRVStorageUpload {
public:
    using Completion =
        std::function<void(const QString& remoteFileID, const Platform::Error& error)>;

    const std::shared_ptr<Platform::Progress>& progress() const { return m_progress; }
    QString remoteFileID() const;
    Platform::Error error() const;
    bool isDone() const;
    QString localFile() const { return m_file; }
    QString remoteFilename() const { return m_remoteName; }
    // Runs once the upload ends, on the global queue (at once when it already has).
    void setCompletionHandler(Completion completion);
    void cancel();

private:
    friend class KRVStorage;
    KRVStorageUpload(QString file, QString remoteName);
    void finish(const QString& remoteFileID, const Platform::Error& error);

    QString m_file;
    QString m_remoteName;
    std::shared_ptr<Platform::Progress> m_progress;
    mutable std::mutex m_mutex;
    QString m_remoteFileID;
    Platform::Error m_error;
    bool m_done = false;
    Completion m_completion;
    std::shared_ptr<KRVNetwork::Task> m_task;
};

// The account's file storage: one per account configuration. Uploads go to
// <storage>/api/v1/files/<remote name> and are kept in `tasks` until finished.
class KRVStorage {
public:
    static std::shared_ptr<KRVStorage> storageForAccount(const std::shared_ptr<KRVAccount>& account,
                                                         bool allowCellularAccess = false);

    std::shared_ptr<KRVStorageUpload> uploadFromFile(const QString& file,
                                                     const QString& remoteFilename,
                                                     const QString& sharedStorageID = {},
                                                     bool applyVideoPostProcessing = false);
    QList<std::shared_ptr<KRVStorageUpload>> tasks() const;
    void finishTask(const std::shared_ptr<KRVStorageUpload>& task);
    void beginBatch();
    void commitBatch();
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }

private:
    explicit KRVStorage(std::shared_ptr<KRVAccount> account);
    std::shared_ptr<KRVAccount> m_account;
    std::shared_ptr<KRVAccountHTTPSession> m_session;
    mutable std::mutex m_mutex;
    QList<std::shared_ptr<KRVStorageUpload>> m_tasks;
    QList<std::shared_ptr<KRVStorageUpload>> m_finishing;
    int m_batchDepth = 0;
};
