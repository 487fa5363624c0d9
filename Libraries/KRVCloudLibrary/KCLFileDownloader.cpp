/*
 * Fetches one file of the cloud library in two network steps: its details first, then its bytes,
 * written to a temporary file that is renamed into place. downloadToLocalFolder asks for the
 * details; start checks them and sends the download. Both replies hop to the main queue before
 * they are acted on, and success, failure and cancellation alike end in finish, which gives up the
 * stored completion once. The mutex guards that completion, the running task and the cancelled
 * flag. The network callbacks hold the downloader weakly, so its owner must keep it until the
 * completion has run.
 */
#include "Libraries/KRVCloudLibrary/KCLFileDownloader.h"

#include "Libraries/KRVCloud/KRVNetwork.h"
#include "Libraries/KRVCloudLibrary/KCLPublishers.h"
#include "Platform/Core/DispatchQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

Platform::Error generalError(qint64 code, const QString& message) {
    return Platform::Error{
        QString::fromLatin1(Platform::kGeneralErrorDomain), code, message, {}, {}};
}

} // namespace

std::shared_ptr<KCLFileDownloader> KCLFileDownloader::make(std::shared_ptr<KCLCore> core,
                                                           const KCLPublish& publish,
                                                           const KCLDestination& destination,
                                                           FreeSpace freeSpace) {
    std::shared_ptr<KCLFileDownloader> downloader(new KCLFileDownloader);
    downloader->m_core = std::move(core);
    downloader->m_publish = publish;
    downloader->m_destination = destination;
    // A caller's own function replaces the volume query, so the room check can run against made-up
    // numbers.
    downloader->m_freeSpace =
        freeSpace ? std::move(freeSpace) : [](const QString& path) -> std::optional<qint64> {
        const QStorageInfo volume(path);
        if (!volume.isValid())
            return std::nullopt;
        return volume.bytesAvailable();
    };
    downloader->m_progress = Platform::Progress::make(Platform::Progress::kIndeterminate);
    // The progress belongs to the downloader, so a strong reference in its handler would be a
    // cycle that keeps both alive for good.
    const std::weak_ptr<KCLFileDownloader> weak = downloader;
    downloader->m_progress->setCancellationHandler([weak] {
        const auto self = weak.lock();
        if (!self)
            return;
        std::shared_ptr<KRVNetwork::Task> task;
        {
            // The flag stops a download whose details are still on their way; the copied task
            // stops one already running. The cancel call comes after the lock is released, because
            // finish takes the same non-recursive mutex.
            std::lock_guard lock(self->m_mutex);
            self->m_cancelled = true;
            task = self->m_task;
        }
        if (task)
            task->cancel();
        self->m_progress->setCompletedUnitCount(0);
        // Queued so that the completion runs on the main thread whichever thread cancels; the
        // strong reference keeps the downloader alive until then.
        Platform::DispatchQueue::main()->async(
            [self] { self->finish({}, KCLUserCancelledError()); });
    });
    return downloader;
}

bool KCLFileDownloader::hasEnoughDiskSpace(qint64 bytes, const QString& path) const {
    const std::optional<qint64> free = m_freeSpace(path);
    // Free space that cannot be read does not block the download; a full disk then shows up as a
    // failed write.
    if (!free)
        return true;
    // With 6,000,000 bytes free, 880,000 are usable: a file of 880,000 passes and one of 880,001
    // does not. Below 5,120,000 free the left side is negative, and even a size of 0 is refused.
    return *free - kReservedBytes >= bytes;
}

void KCLFileDownloader::downloadToLocalFolder(const QString& folder, Completion completion) {
    {
        std::lock_guard lock(m_mutex);
        m_completion = std::move(completion);
    }
    const std::weak_ptr<KCLFileDownloader> weak = weak_from_this();
    m_core->detailedFileInfoForPublishID(
        m_publish.publishID, m_destination.destinationID,
        [weak, folder](const std::optional<KCLDetailedFileInfo>& info,
                       const Platform::Error& error) {
            Platform::DispatchQueue::main()->async([weak, folder, info, error] {
                const auto self = weak.lock();
                if (!self)
                    return;
                {
                    std::lock_guard lock(self->m_mutex);
                    // The cancellation handler has already queued the finish, so going on would
                    // only start a transfer nobody waits for.
                    if (self->m_cancelled)
                        return;
                }
                if (!error.isNull() || !info) {
                    self->finish({}, error);
                    return;
                }
                self->start(*info, folder);
            });
        });
}

void KCLFileDownloader::start(const KCLDetailedFileInfo& info, const QString& folder) {
    // A missing size counts as 0: the room check then asks for the reserve alone, and no byte
    // limit is derived below.
    const qint64 size = info.fileSizeInBytes.value_or(0);
    if (!hasEnoughDiskSpace(size, folder)) {
        finish({}, generalError(
                       640, QStringLiteral("There is not enough room on the disk for the file.")));
        return;
    }
    // The server names the file: its last component only, and never a name that means a folder.
    const QString name = QFileInfo(info.filename).fileName();
    // "a/b.mov" gives "b.mov", but "a/.." gives ".." and "a/" gives an empty name; joined to the
    // folder, those would name a directory instead of a new file.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        info.filename.endsWith(QLatin1Char('/'))) {
        finish({}, Platform::Error{QString::fromLatin1(kKCLErrorDomain),
                                   3,
                                   QStringLiteral("The library's file name cannot be used."),
                                   {},
                                   {}});
        return;
    }
    if (!info.url.isValid() || (info.url.scheme() != QLatin1String("https") &&
                                info.url.scheme() != QLatin1String("http"))) {
        finish({}, Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                   KRVNetwork::kBadURL,
                                   QStringLiteral("The library gave no address for the file."),
                                   {},
                                   {}});
        return;
    }
    // The temporary file lies in the target folder itself, so the rename at the end stays on one
    // file system, where it needs no copy.
    QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".download-XXXXXX")));
    // This object dies when start returns, while the transfer is still writing to the path. From
    // here on each failure path has to remove the file itself.
    temporary.setAutoRemove(false);
    if (!temporary.open()) {
        finish({}, generalError(513, QStringLiteral("The folder cannot be written.")));
        return;
    }
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    m_progress->setTotalUnitCount(size);
    KRVNetwork::Request request;
    request.url = info.url;
    request.downloadFile = temporaryPath;
    // Not more than the library announced, with room for a small disagreement.
    request.maxDownloadBytes = size > 0 ? size + 1024 * 1024 : -1;
    // The credentials go out exactly as received, with no scheme word put before them.
    if (info.authStandard == QLatin1String("auth_header") && KRVEnvironment::isTrustedURL(info.url))
        request.headers.append(qMakePair(QByteArray("Authorization"), info.credentials.toUtf8()));
    const QString target = QDir(folder).filePath(name);
    const std::weak_ptr<KCLFileDownloader> weak = weak_from_this();
    auto task = KRVNetwork::send(
        std::move(request),
        [weak, temporaryPath, target](const KRVNetwork::Reply& reply) {
            Platform::DispatchQueue::main()->async([weak, temporaryPath, target, reply] {
                const auto self = weak.lock();
                // The temporary file is removed even when the downloader is gone, since nobody
                // else knows its name.
                if (!reply.error.isNull() || !self) {
                    QFile::remove(temporaryPath);
                    if (self) {
                        self->m_progress->setTotalUnitCount(0);
                        self->finish({}, reply.error);
                    }
                    return;
                }
                // Replace only a regular file of that name, never what a link points at.
                const QFileInfo existing(target);
                // exists() follows links and is false for a dangling one, and isFile() is true for
                // a link to a file, so links are asked for separately.
                if ((existing.exists() || existing.isSymLink()) &&
                    (existing.isSymLink() || !existing.isFile())) {
                    QFile::remove(temporaryPath);
                    self->finish(
                        {}, generalError(
                                516, QStringLiteral(
                                         "Something that is not a file has the download's name.")));
                    return;
                }
                // Unlike QFile::rename, which refuses an existing target, a POSIX rename replaces
                // it in one step: a reader sees the old file or the new one, never half of one.
                if (std::rename(QFile::encodeName(temporaryPath).constData(),
                                QFile::encodeName(target).constData()) != 0) {
                    QFile::remove(temporaryPath);
                    self->finish(
                        {},
                        generalError(
                            512, QStringLiteral("The downloaded file could not be put in place.")));
                    return;
                }
                // The bytes received may differ from the announced size, so the count is set to
                // the total rather than left at the last report.
                self->m_progress->setCompletedUnitCount(self->m_progress->totalUnitCount());
                self->finish(target, {});
            });
        },
        [weak](qint64 received, qint64) {
            if (const auto self = weak.lock())
                self->m_progress->setCompletedUnitCount(received);
        });
    // start runs on the main queue and the reply's block is queued there too, so finish cannot
    // clear the task before it is stored here.
    std::lock_guard lock(m_mutex);
    m_task = std::move(task);
}

// Moves the completion out under the lock and calls it after, so a second finish, say a cancel
// just after the last byte, finds none and does nothing. The handler may also call back into the
// downloader without a deadlock.
void KCLFileDownloader::finish(const QString& file, const Platform::Error& error) {
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        completion = std::move(m_completion);
        m_completion = nullptr;
        m_task.reset();
    }
    if (completion)
        completion(file, error);
}
