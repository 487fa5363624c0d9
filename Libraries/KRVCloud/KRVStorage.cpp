/*
 * Uploads files to an account's storage and keeps the outcome of each upload. A storage hands the
 * file to its HTTP session, whose callbacks report progress and end the upload through `finish`,
 * which settles the result and passes it to the completion handler on the global queue. The
 * callbacks hold the upload weakly, so the storage's task list or the caller has to keep it alive
 * until it ends. An upload guards its result, handler and task with its own mutex; the storage
 * guards its lists and batch depth with another.
 */
#include "Libraries/KRVCloud/KRVStorage.h"

#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"
#include "Platform/Core/DispatchQueue.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonObject>

// The size is read through `m_file`, which is initialised first, because `file` has been moved
// from by then. A total of at least 1 leaves an empty or missing file one unit to complete.
KRVStorageUpload::KRVStorageUpload(QString file, QString remoteName)
    : m_file(std::move(file)), m_remoteName(std::move(remoteName)),
      m_progress(Platform::Progress::make(std::max<qint64>(QFileInfo(m_file).size(), 1))) {}

QString KRVStorageUpload::remoteFileID() const {
    std::lock_guard lock(m_mutex);
    return m_remoteFileID;
}

Platform::Error KRVStorageUpload::error() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

bool KRVStorageUpload::isDone() const {
    std::lock_guard lock(m_mutex);
    return m_done;
}

void KRVStorageUpload::setCompletionHandler(Completion completion) {
    // Checking `m_done` and storing the handler under one lock means an ending upload either finds
    // the handler or has already left its result here. A second handler set before the end
    // replaces the first.
    std::unique_lock lock(m_mutex);
    if (!m_done) {
        m_completion = std::move(completion);
        return;
    }
    const QString id = m_remoteFileID;
    const Platform::Error error = m_error;
    lock.unlock();
    if (completion)
        Platform::DispatchQueue::global()->async(
            [completion, id, error] { completion(id, error); });
}

void KRVStorageUpload::cancel() {
    std::shared_ptr<KRVNetwork::Task> task;
    {
        // The task is copied out and cancelled without the lock: if cancelling ends the upload at
        // once, `finish` takes this same non-recursive mutex.
        std::lock_guard lock(m_mutex);
        task = m_task;
    }
    if (task)
        task->cancel();
}

void KRVStorageUpload::finish(const QString& remoteFileID, const Platform::Error& error) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        // The first end wins; a later one changes neither result nor progress and calls no
        // handler.
        if (m_done)
            return;
        m_done = true;
        m_remoteFileID = remoteFileID;
        m_error = error;
        m_task.reset();
        completion = std::move(m_completion);
    }
    // The bar is filled before the handler is queued, so the handler sees a finished progress. A
    // failed upload stays short of its total.
    if (error.isNull())
        m_progress->setCompletedUnitCount(m_progress->totalUnitCount());
    if (completion)
        Platform::DispatchQueue::global()->async(
            [completion, remoteFileID, error] { completion(remoteFileID, error); });
}

std::shared_ptr<KRVStorage>
KRVStorage::storageForAccount(const std::shared_ptr<KRVAccount>& account, bool) {
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<KRVStorage>> storages;
    if (!account)
        return nullptr;
    const QString key = account->environment()->identifier() + QLatin1Char('\n') +
                        account->accountConfigurationIdentifier();
    std::lock_guard lock(mutex);
    // The map holds weak pointers, so a storage lives only as long as its users; an expired entry
    // is replaced below.
    if (auto existing = storages.value(key).lock())
        return existing;
    std::shared_ptr<KRVStorage> storage(new KRVStorage(account));
    storages.insert(key, storage);
    return storage;
}

KRVStorage::KRVStorage(std::shared_ptr<KRVAccount> account) : m_account(std::move(account)) {
    const auto endpoint = m_account->environment()->storageEndpoint();
    m_session = KRVAccountHTTPSession::sessionWithAccount(m_account,
                                                          endpoint ? endpoint->filesURL : QUrl());
}

std::shared_ptr<KRVStorageUpload> KRVStorage::uploadFromFile(const QString& file,
                                                             const QString& remoteFilename,
                                                             const QString&, bool) {
    std::shared_ptr<KRVStorageUpload> upload(new KRVStorageUpload(file, remoteFilename));
    {
        // Listed before the name is checked, so a refused upload also stays in `tasks` until
        // `finishTask`.
        std::lock_guard lock(m_mutex);
        m_tasks.append(upload);
    }
    // The remote name is one path segment, whatever it holds.
    const QString name = QFileInfo(remoteFilename).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        upload->finish({}, Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                           KRVNetwork::kBadURL,
                                           QStringLiteral("The file name cannot be stored."),
                                           {},
                                           {}});
        return upload;
    }
    const std::weak_ptr<KRVStorageUpload> weak = upload;
    auto task = m_session->PUTFile(
        QString::fromLatin1(QUrl::toPercentEncoding(name)), file,
        [weak](qint64 sent, qint64) {
            // Sent bytes stop one short of the total, since only the server's reply completes the
            // upload: with 100 bytes sent of 100, the count stays at 99.
            if (const auto running = weak.lock())
                running->m_progress->setCompletedUnitCount(
                    std::min(sent, running->m_progress->totalUnitCount() - 1));
        },
        [weak](const QJsonValue& reply, const Platform::Error& error) {
            const auto running = weak.lock();
            if (!running)
                return;
            const QString id = reply.toObject().value(QStringLiteral("id")).toString();
            if (error.isNull() && id.isEmpty())
                running->finish(
                    {},
                    Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                    KRVNetwork::kBadServerResponse,
                                    QStringLiteral("The storage did not name the uploaded file."),
                                    {},
                                    {}});
            else
                running->finish(id, error);
        });
    {
        std::lock_guard lock(upload->m_mutex);
        // The reply can arrive before this point; a task stored then would never be released by
        // `finish`.
        if (!upload->m_done)
            upload->m_task = task;
    }
    return upload;
}

QList<std::shared_ptr<KRVStorageUpload>> KRVStorage::tasks() const {
    std::lock_guard lock(m_mutex);
    return m_tasks;
}

void KRVStorage::finishTask(const std::shared_ptr<KRVStorageUpload>& task) {
    std::lock_guard lock(m_mutex);
    // Inside a batch the removal is only noted, so `tasks` keeps its entries until the outermost
    // commit.
    if (m_batchDepth > 0)
        m_finishing.append(task);
    else
        m_tasks.removeAll(task);
}

void KRVStorage::beginBatch() {
    std::lock_guard lock(m_mutex);
    ++m_batchDepth;
}

void KRVStorage::commitBatch() {
    std::lock_guard lock(m_mutex);
    // A commit without a begin does nothing. After two begins the first commit takes the depth
    // from 2 to 1 and returns; the second reaches 0 and removes the noted tasks.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    for (const auto& task : std::as_const(m_finishing))
        m_tasks.removeAll(task);
    m_finishing.clear();
}
