// The cloud's network plug-in: the one place that reaches Qt Network (with the Kerberos and
// proxy libraries it links), loaded at the first request or reachability question, so that a
// program that sends none (an idle capture helper) maps none of it. `KRVNetwork` reaches it
// through `Platform::PlugIns`.
#include "Libraries/KRVCloud/KRVNetwork.h"

#include "Platform/Core/DispatchQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <mutex>

namespace KRVNetwork {

namespace {

// The network thread and its manager, made on first use and ended with the application.
struct NetworkThread {
    QThread thread;
    // Calls meant for the network thread are queued to this object. It is also the manager's
    // parent, so deleting it deletes the manager.
    QObject* context = nullptr; // lives on the thread
    QNetworkAccessManager* manager = nullptr;
};

// Guarded by g_threadMutex; null before the first use and again after endNetworkThread().
NetworkThread* g_thread = nullptr;
std::mutex g_threadMutex;

void endNetworkThread() {
    std::lock_guard lock(g_threadMutex);
    if (!g_thread)
        return;
    // The context and its child manager belong to the network thread, so they are deleted there,
    // while its event loop still runs. The blocking call makes sure that is done before quit()
    // ends the loop, and wait() must return before the QThread object may be destroyed.
    QMetaObject::invokeMethod(
        g_thread->context, [thread = g_thread] { delete thread->context; },
        Qt::BlockingQueuedConnection);
    g_thread->thread.quit();
    g_thread->thread.wait();
    delete g_thread;
    g_thread = nullptr;
}

NetworkThread& networkThread() {
    std::lock_guard lock(g_threadMutex);
    if (!g_thread) {
        g_thread = new NetworkThread;
        g_thread->thread.setObjectName(QStringLiteral("KRVNetwork"));
        g_thread->context = new QObject;
        g_thread->context->moveToThread(&g_thread->thread);
        g_thread->thread.start();
        // A QNetworkAccessManager has to be used on the thread it was made on, so it is created
        // over there. Blocking until then means that whoever gets the reference finds `manager`
        // already set.
        QMetaObject::invokeMethod(
            g_thread->context,
            [thread = g_thread] { thread->manager = new QNetworkAccessManager(thread->context); },
            Qt::BlockingQueuedConnection);
        qAddPostRoutine(endNetworkThread);
    }
    return *g_thread;
}

bool isJSONContentType(const QByteArray& contentType) {
    // Parameters and letter case do not count: "Application/JSON; charset=utf-8" becomes
    // "application/json" and passes, while "text/json" or a missing header does not.
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json";
}

// One request from start to completion. start() runs on the network thread and connects the
// reply's signals, the handlers collect bytes or set a flag and abort, and finished() turns flags,
// status and body into a Reply for finish(). The queued calls and the signal handlers hold shared
// pointers to the task, so it lives on even if the caller drops its own.
class NetworkTask : public Task, public std::enable_shared_from_this<NetworkTask> {
public:
    Request request;
    qint64 transferMs = 0;
    qint64 uploadMs = 0;
    Completion completion;
    UploadProgress progress;
    QPointer<QNetworkReply> reply; // on the network thread only
    // Atomic because cancel() may be called from another thread than the one that reads it in
    // start() and finished().
    std::atomic<bool> cancelled{false};
    bool tooLarge = false;
    bool timedOut = false;
    QByteArray body;
    std::unique_ptr<QFile> download;
    qint64 downloaded = 0;
    bool writeFailed = false;
    std::once_flag finishedOnce;

    void cancel() override {
        cancelled = true;
        auto self = shared_from_this();
        // The reply may be touched only on its own thread, hence the detour. If this runs before
        // start(), there is no reply yet and start() sees the flag instead; if it runs later, the
        // abort leads to finished(), which reports kCancelled.
        QMetaObject::invokeMethod(networkThread().context, [self] {
            if (self->reply)
                self->reply->abort();
        });
    }

    void finish(Reply result) {
        // The completion is delivered at most once. Both callbacks are cleared so that whatever
        // they captured is not kept alive by the task, and the completion runs on the global queue
        // so that it cannot hold up the network thread.
        std::call_once(finishedOnce, [&] {
            Completion done = std::move(completion);
            completion = nullptr;
            progress = nullptr;
            if (done)
                Platform::DispatchQueue::global()->async([done, result] { done(result); });
        });
    }

    void start(QNetworkAccessManager* manager) {
        if (cancelled) {
            finish(Reply{
                0, {}, {}, urlError(kCancelled, QStringLiteral("The request was cancelled."))});
            return;
        }
        const QUrl& url = request.url;
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
            finish(Reply{
                0, {}, {}, urlError(kBadURL, QStringLiteral("The address is no web address."))});
            return;
        }
        QNetworkRequest networkRequest(url);
        // With the manual policy a redirect ends the request like any other reply: a 302 reaches
        // finished() with that status and becomes an HTTP error with code 302.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                    QNetworkRequest::ManualRedirectPolicy);
        const bool upload = !request.uploadFile.isEmpty();
        networkRequest.setTransferTimeout(int(upload ? uploadMs : transferMs));
        for (const auto& header : request.headers)
            networkRequest.setRawHeader(header.first, header.second);
        if (upload) {
            auto* file = new QFile(request.uploadFile);
            // Until the reply exists the file has no parent, so this early exit has to delete it
            // by hand.
            if (!file->open(QIODevice::ReadOnly)) {
                delete file;
                finish(Reply{0,
                             {},
                             {},
                             urlError(kCannotOpenFile,
                                      QStringLiteral("The file to upload cannot be read."))});
                return;
            }
            networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
            reply = manager->sendCustomRequest(networkRequest, request.method, file);
            // The manager reads the file while the upload runs, so it must live as long as the
            // reply; as the reply's child it is deleted along with it.
            file->setParent(reply);
        } else if (request.method == "GET") {
            reply = manager->get(networkRequest);
        } else {
            reply = manager->sendCustomRequest(networkRequest, request.method, request.body);
        }
        if (!request.downloadFile.isEmpty()) {
            download = std::make_unique<QFile>(request.downloadFile);
            if (!download->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                reply->abort();
                writeFailed = true;
            }
        }
        // The reply is the context object of the connections below, so they end when it is
        // deleted, and with them the references to the task that their lambdas hold.
        auto self = shared_from_this();
        QNetworkReply* active = reply;
        // A negative download limit means no limit, which is why the handlers test `limit >= 0`
        // first. Without a download the limit is 8388608 bytes: a reply announcing exactly that
        // many passes, one more is refused.
        const qint64 limit = download ? request.maxDownloadBytes : kMaxJSONBytes;
        QObject::connect(active, &QNetworkReply::metaDataChanged, active, [self, active, limit] {
            const QVariant length = active->header(QNetworkRequest::ContentLengthHeader);
            if (limit >= 0 && length.isValid() && length.toLongLong() > limit) {
                // abort() can emit finished() before it returns, so the flag must be set first;
                // otherwise finished() would take the abort for a time-out.
                self->tooLarge = true;
                active->abort();
            }
        });
        QObject::connect(active, &QNetworkReply::readyRead, active, [self, active, limit] {
            const int status = active->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Just a 2xx body belongs in the file. The body of an error reply is collected in
            // memory even for a download, so that finished() can read its "error" text.
            if (self->download && status >= 200 && status < 300) {
                // The file's bytes go to disk as they come, never held whole.
                const QByteArray chunk = active->readAll();
                self->downloaded += chunk.size();
                // The check comes before the write, so the chunk that crosses the limit stays out
                // of the file. With a limit of 1000, 900 bytes written and 200 arriving, the count
                // becomes 1100 and the file keeps its 900.
                if (limit >= 0 && self->downloaded > limit) {
                    self->tooLarge = true;
                    active->abort();
                    return;
                }
                if (self->download->write(chunk) != chunk.size()) {
                    self->writeFailed = true;
                    active->abort();
                    return;
                }
                // The total is 0 when the server announced no length.
                if (self->progress)
                    self->progress(
                        self->downloaded,
                        active->header(QNetworkRequest::ContentLengthHeader).toLongLong());
                return;
            }
            self->body += active->readAll();
            if (self->body.size() > kMaxJSONBytes) {
                self->tooLarge = true;
                active->abort();
            }
        });
        if (self->progress)
            QObject::connect(active, &QNetworkReply::uploadProgress, active,
                             [self](qint64 sent, qint64 total) {
                                 // Tested again at each signal because finish() clears the
                                 // callback.
                                 if (self->progress)
                                     self->progress(sent, total);
                             });
        QObject::connect(active, &QNetworkReply::finished, active, [self, active] {
            self->finished(active);
            // This runs inside the reply's own signal, so the reply is deleted later from the
            // event loop rather than here.
            active->deleteLater();
        });
    }

    void finished(QNetworkReply* active) {
        // Picks up bytes that no readyRead handler has taken yet and sorts them by the same 2xx
        // rule. After an abort the reply is normally closed and there is nothing to read.
        if (!tooLarge && active->isReadable()) {
            const QByteArray rest = active->readAll();
            const int code = active->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (download && code >= 200 && code < 300) {
                downloaded += rest.size();
                if (download->write(rest) != rest.size())
                    writeFailed = true;
            } else {
                body += rest;
            }
        }
        // Buffered bytes may fail to reach the disk only now, so the flush is checked before the
        // outcome is decided. The reset then closes the file, so the completion finds it complete
        // and closed.
        if (download && !download->flush())
            writeFailed = true;
        download.reset();
        Reply result;
        result.status = active->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.contentType = active->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QNetworkReply::NetworkError networkError = active->error();
        // The order of these cases matters. The task's own flags come first, since the aborts
        // behind them look like a time-out to Qt. The status is tested before the remaining
        // network errors, because Qt also reports a 404 as an error and it should end as an HTTP
        // error.
        if (writeFailed) {
            result.error = urlError(kCannotWriteFile,
                                    QStringLiteral("The downloaded file could not be written."));
        } else if (tooLarge) {
            result.error = urlError(kDataLengthExceedsMaximum,
                                    QStringLiteral("The server's reply is too large."));
        } else if (cancelled) {
            result.error = urlError(kCancelled, QStringLiteral("The request was cancelled."));
        } else if (result.status == 0 && networkError != QNetworkReply::NoError) {
            // An abort nobody asked for is the transfer time-out.
            if (networkError == QNetworkReply::OperationCanceledError ||
                networkError == QNetworkReply::TimeoutError)
                result.error =
                    urlError(kTimedOut, QStringLiteral("The server did not answer in time."));
            else
                result.error = urlError(kCannotConnect, active->errorString());
        } else if (result.status >= 300) {
            // Stays null when the error body is not JSON; httpError() then names the status alone.
            QJsonValue json;
            if (isJSONContentType(result.contentType))
                json = QJsonDocument::fromJson(body).object();
            result.error = httpError(result.status, json);
        } else if (result.status < 200) {
            result.error = urlError(kBadServerResponse,
                                    QStringLiteral("The server's reply is no HTTP reply."));
        } else if (networkError != QNetworkReply::NoError) {
            // Cut off after the headers.
            result.error = urlError(kTimedOut, QStringLiteral("The server's reply broke off."));
        } else if (!request.downloadFile.isEmpty()) {
            // The file is on disk; there is no JSON to read.
        } else if (!body.isEmpty()) {
            // An empty 2xx body does not get here: it succeeds with a null json, whatever its
            // content type.
            if (!isJSONContentType(result.contentType)) {
                result.error =
                    urlError(kBadServerResponse, QStringLiteral("The server's reply is no JSON."));
            } else {
                QJsonParseError parseError;
                const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
                if (parseError.error != QJsonParseError::NoError || document.isNull())
                    result.error = urlError(kBadServerResponse,
                                            QStringLiteral("The server's reply is not readable."));
                else
                    result.json = document.isObject() ? QJsonValue(document.object())
                                                      : QJsonValue(document.array());
            }
        }
        body.clear();
        finish(result);
    }
};

} // namespace

} // namespace KRVNetwork

extern "C" __attribute__((visibility("default"))) void
vistrelKRVNetworkSend(KRVNetwork::Request* request, KRVNetwork::Completion* completion,
                      KRVNetwork::UploadProgress* progress, qint64 transferMs, qint64 uploadMs,
                      std::shared_ptr<KRVNetwork::Task>* started) {
    using namespace KRVNetwork;
    auto task = std::make_shared<NetworkTask>();
    // Moves out of the caller's objects, which are left without their contents; send() passes its
    // own parameters and does not use them again.
    task->request = std::move(*request);
    task->completion = std::move(*completion);
    task->progress = std::move(*progress);
    task->transferMs = transferMs;
    task->uploadMs = uploadMs;
    NetworkThread& thread = networkThread();
    // The lambda's copy of the pointer keeps the task alive until start() has run, and start()
    // needs such an owner for shared_from_this(). The request may be under way before the caller
    // receives its task.
    QMetaObject::invokeMethod(thread.context,
                              [task, manager = thread.manager] { task->start(manager); });
    *started = task;
}

extern "C" __attribute__((visibility("default"))) int vistrelKRVNetworkReachability() {
    // The backend is loaded once, and a failed load is remembered as well.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* information = loaded ? QNetworkInformation::instance() : nullptr;
    return int(information ? information->reachability()
                           : QNetworkInformation::Reachability::Unknown);
}
