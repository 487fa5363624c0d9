/*
 * Receives one uploaded image or video into a private folder, hashing and writing the body as it
 * arrives, and reports it as received only once the digest matches and the file is synced. The
 * calls build on each other: expectsRequestBody stores the name, supportsMethod judges it,
 * prepareForBody takes the digest and creates the file, processBodyData fills it and httpResponse
 * settles the result. A close or timeout before that point deletes the partial file. Delegate
 * notices are posted to a queue with copied or shared state, and early flushes run on a queue of
 * their own.
 */
#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectRequestSigning.h"
#include "Platform/Core/FileFaults.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Shared by all receivers for both transfer numbers and file names. It is incremented before use,
// so 0 can mean that no transfer has begun. A first upload gets transfer 1 and a file name with 2.
std::atomic<quint64> g_transfers{0};

constexpr quint64 kWritebackBytes = 8 * 1024 * 1024;
// Compared only at write-back points, so a flush starts at the first such point with at least 64
// MiB since the last one; with stretches of exactly 8 MiB that is every eighth.
constexpr quint64 kEarlyFlushBytes = 64 * 1024 * 1024;

// Takes what follows the last dot: "a.b.MOV" gives "MOV", while "clip" and "clip." give an empty
// string.
QString extensionOf(const QByteArray& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : QString::fromUtf8(name.mid(dot + 1));
}

// The destination folder, made private when missing; false when it is no folder of ours.
bool preparePrivateFolder(const QString& folder) {
    // Only the parents are made here. The folder itself is left to mkdir, which gives it mode 0700
    // from the start.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test. This also decides what an EEXIST from mkdir really was.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    // A folder that existed already may have had wider permissions.
    return ::chmod(path.constData(), 0700) == 0;
}

class FileReceiver : public HTTPReceiver {
public:
    FileReceiver(std::weak_ptr<FileReceiverDelegate> delegate,
                 std::shared_ptr<Platform::DispatchQueue> queue)
        : m_delegate(std::move(delegate)), m_queue(std::move(queue)),
          m_progress(std::make_shared<Progress>()) {}

    // Releases a descriptor that is still open. Deleting the file is left to the failure, close
    // and timeout paths.
    ~FileReceiver() override { closeFile(); }

    bool requiresAuthentication() const override { return true; }

    // Besides answering, this stores the name that supportsMethod needs, so it has to run first.
    // The content type must match exactly; a parameter after it makes the answer false. A missing
    // file name is left empty and turned down later.
    bool expectsRequestBody(const QByteArray& method, const QByteArray&,
                            const HttpRequest& request) override {
        if (method != "POST" ||
            request.header("Content-Type") != QByteArray("application/octet-stream"))
            return false;
        if (const auto disposition = request.header("Content-Disposition"))
            m_name = FileReceiverFactory::extractFileName(*disposition).value_or(QByteArray());
        return true;
    }

    bool supportsMethod(const QByteArray& method, const QByteArray& path, quint64) override {
        if (method != "POST" || path != "/krv/v1/files")
            return false;
        // Separates two refusals: ".a.png" is a bad name and gets 400, while "notes.txt" or a
        // missing name only lacks an accepted extension and gets 415. "IMG_1.JPG" passes, as case
        // is ignored.
        m_nameRefused = !m_name.isEmpty() && !FileReceiverFactory::isAcceptableName(m_name);
        const QString extension = extensionOf(m_name);
        m_hasValidFileExtension = !m_nameRefused && !extension.isEmpty() &&
                                  FileReceiverFactory::defaultAcceptedExtensions().contains(
                                      extension, Qt::CaseInsensitive);
        return m_hasValidFileExtension;
    }

    std::optional<HttpResponse> httpResponseForUnknownMethod(const QByteArray&) override {
        if (m_nameRefused)
            return HttpResponse{400, {}, {}, true};
        if (!m_hasValidFileExtension)
            return HttpResponse{415, {}, {}, true};
        return std::nullopt;
    }

    std::optional<HttpResponse> prepareForBody(quint64 size, const HttpRequest& request) override {
        if (size == 0)
            return HttpResponse{400, {}, {}, true};
        if (size > static_cast<quint64>(Platform::Limits::kMaxConnectUploadBytes))
            return HttpResponse{413, {}, {}, true};
        // A SHA-256 digest has 32 bytes, hence 64 hex digits. It is required before the body,
        // because the finished file is judged against it.
        const auto digest = request.header(ConnectRequestSigning::kContentDigestHeader);
        const auto expected = digest && digest->size() == 64
                                  ? ConnectDigest::dataFromHexString(*digest)
                                  : std::nullopt;
        if (!expected)
            return HttpResponse{400, {}, {}, true};
        m_expectedDigest = *expected;
        // Held only while the folder is asked for. That question is put directly on the
        // connection's thread, unlike the notices, which go through the queue.
        auto delegate = m_delegate.lock();
        if (!delegate)
            return HttpResponse{503, {}, {}, true};
        const QString folder = delegate->fileReceiverDestinationFolder();
        // When the free space is unknown the upload goes ahead, and a disk that fills up later is
        // caught by the write, which leads to the same 507.
        const auto space = Platform::FileSystem::availableSpace(folder);
        if (space && static_cast<quint64>(*space) <
                         size + static_cast<quint64>(Platform::Limits::kConnectUploadSpareBytes))
            return HttpResponse{507, {}, {}, true};
        m_expected = size;
        // Set before the file is created, so that a failure report already carries the transfer
        // number and name.
        m_file.transfer = ++g_transfers;
        m_file.displayName = QString::fromUtf8(m_name);
        if (!createFile(folder)) {
            Platform::log(QStringLiteral("The received file could not be made in %@: %@"), folder,
                          QString::fromLocal8Bit(strerror(m_createErrno)));
            report(Platform::Error{QStringLiteral("Couldn't create file"), 1,
                                   QStringLiteral("Couldn't create file")});
            return HttpResponse{500, {}, {}, true};
        }
        m_progress->expected = size;
        post([file = m_file](FileReceiverDelegate& d) { d.fileReceiverWillReceiveFile(file); });
        return std::nullopt;
    }

    void processBodyData(const char* data, std::size_t size) override {
        // Counting and hashing go on after a failed write. The descriptor is then -1, so the
        // remaining pieces are taken in without being written, and httpResponse gives the stored
        // status.
        m_received += size;
        m_sha.update(data, size);
        if (m_fd >= 0 && !writeAll(data, size)) {
            const int code = m_writeErrno;
            closeAndDeleteReceivedFile();
            m_failure = code == ENOSPC ? 507 : 500;
            m_failureError = Platform::posixError(code, QStringLiteral("write"));
        } else if (m_fd >= 0 && m_received - m_writebackFrom >= kWritebackBytes) {
            // The disk starts on what has arrived while the rest is still coming, so the
            // closing fsync waits for the last few megabytes rather than the whole file.
            // Failures show in that fsync.
            ::sync_file_range(m_fd, static_cast<off_t>(m_writebackFrom),
                              static_cast<off_t>(m_received - m_writebackFrom),
                              SYNC_FILE_RANGE_WRITE);
            // The next stretch starts where this one ended: after a first call for bytes 0 to 8
            // MiB, the second begins at 8 MiB.
            m_writebackFrom = m_received;
            if (m_received - m_flushedFrom >= kEarlyFlushBytes)
                startEarlyFlush();
        }
        m_progress->received = m_received;
        // One report waits on the queue at a time; it reads the counters when it runs.
        if (!m_progress->pending.exchange(true)) {
            post([file = m_file, progress = m_progress](FileReceiverDelegate& d) {
                // Cleared before the counters are read. A piece arriving after the read then posts
                // a new report; cleared afterwards, the last piece could go unreported.
                progress->pending = false;
                d.fileReceiverDidReceiveProgress(
                    file, static_cast<double>(progress->received) /
                              static_cast<double>(std::max<quint64>(1, progress->expected)));
            });
        }
    }

    std::optional<HttpResponse> httpResponse(const QByteArray& method, const QByteArray&) override {
        if (method != "POST")
            return std::nullopt;
        // Set before the outcomes below, so that the connection's later close neither deletes a
        // received file nor reports a second error.
        m_finished = true;
        if (m_failure) {
            report(m_failureError);
            return HttpResponse{m_failure, {}, {}, true};
        }
        if (!ConnectDigest::constantTimeEqual(m_sha.final(), m_expectedDigest)) {
            closeAndDeleteReceivedFile();
            Platform::log(QStringLiteral("WARNING: received file does not match its digest"));
            report(Platform::Error{QStringLiteral("com.korvane.krvconnect.server"), 3,
                                   QStringLiteral("The file arrived damaged.")});
            return HttpResponse{400, {}, {}, true};
        }
        // Waits for the queued flushes first, as one of them may already have taken a write-back
        // error that the fsync below would no longer show.
        int error = m_flush ? m_flush->waitForResult() : 0;
        if (error == 0)
            error = Platform::FileFaults::check(Platform::FileOperation::Sync, m_file.path);
        if (error == 0 && ::fsync(m_fd) != 0)
            error = errno;
        // Closes even after an earlier error, but lets its own errno count only when there was
        // none, so the first cause is reported.
        if (::close(m_fd) != 0 && error == 0)
            error = errno;
        // Marks the descriptor as gone before the cleanup and the destructor, which would
        // otherwise close a number that may by then belong to another file.
        m_fd = -1;
        if (error != 0) {
            closeAndDeleteReceivedFile();
            report(Platform::posixError(error, QStringLiteral("close")));
            return HttpResponse{500, {}, {}, true};
        }
        // Posted only after digest, sync and close have succeeded, so the delegate is never told
        // of a partial file.
        post([file = m_file](FileReceiverDelegate& d) { d.fileReceiverDidReceiveFile(file); });
        return HttpResponse{200, {}, QByteArrayLiteral("200 OK"), false};
    }

    void connectionDidClose(bool userStoppedServer) override {
        // Nothing to undo when the answer was already settled or when prepareForBody never began a
        // transfer.
        if (m_finished || m_file.transfer == 0)
            return;
        closeAndDeleteReceivedFile();
        // A write failure takes precedence over a user's stop, because it is what really ended the
        // transfer.
        if (m_failure) {
            report(m_failureError);
        } else if (userStoppedServer) {
            post([file = m_file](FileReceiverDelegate& d) { d.fileReceiverDidCancelFile(file); });
        } else {
            report(Platform::Error{QStringLiteral("Connection unexpectedly closed"), 1,
                                   QStringLiteral("Connection unexpectedly closed")});
        }
    }

    void connectionDidTimeout() override {
        if (m_finished || m_file.transfer == 0)
            return;
        closeAndDeleteReceivedFile();
        report(Platform::Error{QStringLiteral("Connection timed out"), 2,
                               QStringLiteral("Connection timed out")});
    }

private:
    // Shared by pointer because a posted report may run after the receiver is gone. The members
    // are atomic since the connection's thread writes them while the queue reads.
    struct Progress {
        std::atomic<quint64> received{0};
        std::atomic<quint64> expected{0};
        std::atomic<bool> pending{false};
    };

    // The disk holds written data in a cache of its own until it is told to keep it, and
    // that takes time in proportion to what it holds, however early the write-back started.
    // So the file is made durable in steps on another thread while the rest arrives, and the
    // closing fsync is left with the last stretch. The flushes use a copy of the descriptor: one
    // open file shares its write-back error between its descriptors, and whichever call sees it
    // first takes it, so the result of each flush is kept here for the closing check.
    struct EarlyFlush {
        std::shared_ptr<Platform::DispatchQueue> queue =
            Platform::DispatchQueue::makeSerial(QStringLiteral("com.korvane.krvconnect.flush"));
        std::atomic<bool> running{false};
        std::atomic<int> error{0};

        // The first error of every flush queued so far, once they have all ended.
        int waitForResult() {
            // The queue is serial, so an empty block run synchronously returns only after
            // everything queued before it has finished.
            queue->sync([] {});
            return error;
        }
    };

    void startEarlyFlush() {
        if (!m_flush)
            m_flush = std::make_shared<EarlyFlush>();
        // One flush at a time: the next stretch waits for the next write-back point.
        if (m_flush->running.exchange(true))
            return;
        // The flush gets its own descriptor, so the receiver may close m_fd while the flush is
        // still running.
        const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            // Failing to copy the descriptor is no error for the upload. m_flushedFrom stays as it
            // was, so the next write-back point tries again.
            m_flush->running = false;
            return;
        }
        m_flushedFrom = m_received;
        // The job holds the flush state by shared pointer and the path by value, so it does not
        // need the receiver to be alive.
        m_flush->queue->async([flush = m_flush, copy, path = m_file.path] {
            int error = Platform::FileFaults::check(Platform::FileOperation::Sync, path);
            if (error == 0 && ::fdatasync(copy) != 0)
                error = errno;
            ::close(copy);
            if (error != 0 && flush->error == 0)
                flush->error = error;
            // Cleared last, so that a new flush is not queued until this one's result is stored.
            flush->running = false;
        });
    }

    bool createFile(const QString& folder) {
        if (!preparePrivateFolder(folder)) {
            m_createErrno = EACCES;
            return false;
        }
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Only the extension of the peer's name reaches the path, and supportsMethod has matched
        // it against the accepted list. The rest is the time and a counter, as in "<stamp>-2.jpg".
        const QString extension = extensionOf(m_name).toLower();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString path =
                QStringLiteral("%1/%2-%3.%4").arg(folder, stamp).arg(++g_transfers).arg(extension);
            if (const int fault =
                    Platform::FileFaults::check(Platform::FileOperation::Create, path)) {
                m_createErrno = fault;
                return false;
            }
            // O_EXCL makes an existing name fail instead of being overwritten, O_NOFOLLOW refuses
            // a link, and 0600 keeps the file to its owner. Only EEXIST leads to another attempt,
            // with a fresh number; other errors end the loop at once.
            m_fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (m_fd >= 0) {
                m_file.path = path;
                return true;
            }
            if (errno != EEXIST) {
                m_createErrno = errno;
                return false;
            }
        }
        m_createErrno = EEXIST;
        return false;
    }

    bool writeAll(const char* data, std::size_t size) {
        if (const int fault =
                Platform::FileFaults::check(Platform::FileOperation::Write, m_file.path)) {
            m_writeErrno = fault;
            return false;
        }
        while (size > 0) {
            // write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes on with
            // the other 6. A call interrupted by a signal is repeated.
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes nothing sets no errno, so it is treated as a full disk and
                // ends in status 507.
                m_writeErrno = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void closeFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // The path is empty until createFile succeeds, so nothing is unlinked before then. Calling
    // this again finds no open descriptor.
    void closeAndDeleteReceivedFile() {
        closeFile();
        if (!m_file.path.isEmpty())
            ::unlink(QFile::encodeName(m_file.path).constData());
    }

    void report(const Platform::Error& error) {
        post([file = m_file, error](FileReceiverDelegate& d) {
            d.fileReceiverDidReceiveError(file, error);
        });
    }

    // The job captures the weak delegate and the call but not the receiver, so it may run after
    // the receiver is destroyed. Calls passed in must hold their data by value or shared pointer.
    // If the delegate is gone, the notice is dropped.
    template <typename Call> void post(Call call) {
        m_queue->async([delegate = m_delegate, call = std::move(call)] {
            if (auto d = delegate.lock())
                call(*d);
        });
    }

    std::weak_ptr<FileReceiverDelegate> m_delegate;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    std::shared_ptr<Progress> m_progress;
    QByteArray m_name;
    bool m_nameRefused = false;
    bool m_hasValidFileExtension = false;
    ReceivedFile m_file;
    int m_fd = -1;
    int m_createErrno = 0;
    int m_writeErrno = 0;
    quint64 m_expected = 0;
    quint64 m_received = 0;
    // Start of the bytes not yet handed to write-back. m_flushedFrom never lies beyond it, because
    // a flush starts only right after it has moved up.
    quint64 m_writebackFrom = 0;
    quint64 m_flushedFrom = 0;
    // Null until the first early flush, so a small upload has no flush queue and httpResponse
    // takes 0 as its result.
    std::shared_ptr<EarlyFlush> m_flush;
    ConnectDigest::StreamingSha256 m_sha;
    QByteArray m_expectedDigest;
    // The HTTP status of a failed write, kept until the answer is due; 0 means no write has
    // failed.
    int m_failure = 0;
    Platform::Error m_failureError;
    bool m_finished = false;
};

} // namespace

// Written in lower case and without the dot, the form extensionOf's result is compared with.
QStringList FileReceiverFactory::defaultAcceptedExtensions() {
    return {QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"),
            QStringLiteral("gif"),  QStringLiteral("mov"), QStringLiteral("mp4"),
            QStringLiteral("m4v")};
}

FileReceiverFactory::FileReceiverFactory(std::weak_ptr<FileReceiverDelegate> delegate,
                                         std::shared_ptr<Platform::DispatchQueue> queue)
    : m_delegate(std::move(delegate)), m_queue(std::move(queue)) {}

std::unique_ptr<HTTPReceiver> FileReceiverFactory::receiver() {
    return std::make_unique<FileReceiver>(m_delegate, m_queue);
}

// Reads the header by splitting at ';' and '='; "attachment; filename=IMG%201.jpg" gives "IMG
// 1.jpg". Plain spaces are removed, so only encoded ones survive. A part with a second '=' is
// skipped, and the last matching part wins.
std::optional<QByteArray>
FileReceiverFactory::extractFileName(const QByteArray& contentDisposition) {
    std::optional<QByteArray> name;
    for (QByteArray part : contentDisposition.split(';')) {
        part.replace(' ', QByteArray());
        const QList<QByteArray> pieces = part.split('=');
        if (pieces.size() != 2 || pieces.at(0) != "filename")
            continue;
        const QByteArray decoded = QByteArray::fromPercentEncoding(pieces.at(1));
        // Cut after decoding, so an encoded slash counts too: "x%2Fa.png" gives "a.png". Without a
        // slash, lastIndexOf returns -1 and the whole name is kept.
        name = decoded.mid(decoded.lastIndexOf('/') + 1);
    }
    return name;
}

bool FileReceiverFactory::isAcceptableName(const QByteArray& name) {
    if (name.isEmpty() || name.size() > 255 || name.startsWith('.'))
        return false;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up are negative and would fall below 0x20; without
        // the cast every name with non-ASCII UTF-8 would be refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return false;
    }
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // Decoding happens on the conversion to QString, so hasError has a meaning only after this
    // line.
    const QString text = decoder(name);
    return !decoder.hasError() && !text.isEmpty();
}
