/*
 * Sends one account's requests beneath a base address and reports an outcome at most once. GET,
 * POST, DELETE and PUTFile enter start, which builds a Call, checks its address and hands it to
 * perform; perform obtains a token, sends, and on a first 401 has the account renew the token and
 * runs again with the same Call. The Call is both the task the caller can cancel and the state its
 * attempts share, with a mutex between the cancelling thread and the network's replies. The
 * completion queue is copied into the Call at its start, so it must be set before the request.
 */
#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"

#include "Platform/Core/DispatchQueue.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

// Method, address, body and file are set in start before the call is shared and only read
// afterwards, so they need no lock. perform copies them instead of moving them, because an attempt
// after a renewal sends them again. The mutex guards completion, current, cancelled and done.
struct KRVAccountHTTPSession::Call : KRVNetwork::Task {
    QByteArray method;
    QUrl url;
    QByteArray body;
    QString file;
    Progress progress;
    Completion completion;
    std::shared_ptr<Platform::DispatchQueue> queue;
    std::mutex mutex;
    // Null until the first request goes out; the second request replaces it after a token renewal.
    std::shared_ptr<KRVNetwork::Task> current;
    bool cancelled = false;
    bool done = false;

    void cancel() override {
        std::shared_ptr<KRVNetwork::Task> task;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            // Copied under the lock but cancelled after its release: a cancel that delivered the
            // reply on this thread would reach finish, which locks the same mutex.
            task = current;
        }
        // Without a task the token is still awaited or start refused the address. In the first
        // case no reply will come, so the cancel is reported here; in the second done is already
        // set and finish has no effect.
        if (task)
            task->cancel();
        else
            finish({}, Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                       KRVNetwork::kCancelled,
                                       QStringLiteral("The request was cancelled."),
                                       {},
                                       {}});
    }
    // Several paths can end one call, such as a cancel during the wait for a token and the
    // account's error after it. The first to set done takes the completion, and later ones return.
    void finish(const QJsonValue& json, const Platform::Error& error) {
        Completion handler;
        {
            std::lock_guard lock(mutex);
            if (done)
                return;
            done = true;
            handler = std::move(completion);
        }
        // The lock is released by now, so a completion may itself cancel the task. An empty
        // completion is accepted and the outcome dropped.
        if (!handler)
            return;
        // Already on the completion queue (the network's replies arrive on the global one):
        // no second hop.
        if (queue->isCurrent())
            handler(json, error);
        else
            queue->async([handler, json, error] { handler(json, error); });
    }
};

// perform calls shared_from_this, so a session must be owned by a shared_ptr; the private
// constructor leaves this function as the way to get one.
std::shared_ptr<KRVAccountHTTPSession>
KRVAccountHTTPSession::sessionWithAccount(std::shared_ptr<KRVAccount> account,
                                          const QUrl& baseURL) {
    return std::shared_ptr<KRVAccountHTTPSession>(
        new KRVAccountHTTPSession(std::move(account), baseURL));
}

KRVAccountHTTPSession::KRVAccountHTTPSession(std::shared_ptr<KRVAccount> account,
                                             const QUrl& baseURL)
    : m_account(std::move(account)), m_base(baseURL), m_queue(Platform::DispatchQueue::global()) {
    // The base is a folder: "…/api/v1" and "…/api/v1/" resolve alike.
    if (!m_base.path().endsWith(QLatin1Char('/')))
        m_base.setPath(m_base.path() + QLatin1Char('/'));
}

void KRVAccountHTTPSession::setCompletionQueue(std::shared_ptr<Platform::DispatchQueue> queue) {
    // A null queue keeps the one in place, since Call::finish uses its queue without a check.
    // Calls already started keep the queue they copied.
    if (queue)
        m_queue = std::move(queue);
}

// With a base path of "/api/v1/", both "me" and "/me" give "/api/v1/me", while "../x" resolves to
// "/api/x" and is refused with an empty address.
QUrl KRVAccountHTTPSession::resolve(const QString& path) const {
    QString relative = path;
    // A leading slash would replace the base's whole path, and two would name another host.
    // Stripped, "//host/me" is merely the folder "host" beneath the base.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    // An empty path is no valid reference and is refused. So is a first segment with a colon that
    // reads as a scheme, such as "a:b".
    const QUrl reference(relative, QUrl::StrictMode);
    if (!reference.isValid() || !reference.scheme().isEmpty() || !reference.authority().isEmpty())
        return {};
    const QUrl url = m_base.resolved(reference);
    // ".." must not climb out of the base.
    if (url.scheme() != m_base.scheme() || url.authority() != m_base.authority() ||
        !url.path().startsWith(m_base.path()))
        return {};
    return url;
}

std::shared_ptr<KRVNetwork::Task>
KRVAccountHTTPSession::GET(const QString& path, const QVariantMap&, Completion completion) {
    // The parameters are ignored, so a query has to be part of the path: "files?limit=5" keeps its
    // query through resolve.
    return start("GET", path, {}, {}, {}, std::move(completion));
}

std::shared_ptr<KRVNetwork::Task> KRVAccountHTTPSession::POST(const QString& path,
                                                              const QVariantMap& parameters,
                                                              Completion completion) {
    return start(
        "POST", path,
        QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson(QJsonDocument::Compact), {},
        {}, std::move(completion));
}

std::shared_ptr<KRVNetwork::Task>
KRVAccountHTTPSession::DELETE(const QString& path, const QVariantMap&, Completion completion) {
    return start("DELETE", path, {}, {}, {}, std::move(completion));
}

std::shared_ptr<KRVNetwork::Task> KRVAccountHTTPSession::PUTFile(const QString& path,
                                                                 const QString& file,
                                                                 Progress progress,
                                                                 Completion completion) {
    // The path is passed on, not the bytes. After a token renewal the same path is sent again, so
    // the file must stay in place until the completion, and progress may start over.
    return start("PUT", path, {}, file, std::move(progress), std::move(completion));
}

std::shared_ptr<KRVNetwork::Task> KRVAccountHTTPSession::start(QByteArray method,
                                                               const QString& path, QByteArray body,
                                                               QString file, Progress progress,
                                                               Completion completion) {
    auto call = std::make_shared<Call>();
    call->method = std::move(method);
    call->url = resolve(path);
    call->body = std::move(body);
    call->file = std::move(file);
    call->progress = std::move(progress);
    call->completion = std::move(completion);
    call->queue = m_queue;
    // A refused request still returns a Call, already done, so the caller holds a task either way
    // and learns of the error through its completion.
    if (call->url.isEmpty()) {
        call->finish({}, Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                         KRVNetwork::kBadURL,
                                         QStringLiteral("The address leaves the service."),
                                         {},
                                         {}});
        return call;
    }
    // Checked before perform, so no token is even requested for an address that may not receive
    // it.
    if (!KRVEnvironment::isTrustedURL(call->url)) {
        call->finish({},
                     Platform::Error{QString::fromLatin1(KRVAccount::kErrorDomain),
                                     KRVAccount::kUntrustedAddress,
                                     QStringLiteral("The service's address is not a secure one."),
                                     {},
                                     {}});
        return call;
    }
    perform(call, false);
    return call;
}

void KRVAccountHTTPSession::perform(const std::shared_ptr<Call>& call, bool renewed) {
    auto self = shared_from_this();
    // Runs at once when a token is at hand, otherwise when the account supplies one or an error.
    // Capturing self keeps the session alive until the reply, even if the caller has dropped it.
    const auto send = [self, call, renewed](const QString& token, const Platform::Error& error) {
        if (!error.isNull()) {
            call->finish({}, error);
            return;
        }
        KRVNetwork::Request request;
        request.method = call->method;
        request.url = call->url;
        request.headers = {{"Accept", "application/json"}};
        if (!token.isEmpty())
            request.headers.append(
                qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
        if (call->file.isEmpty() && call->method == "POST")
            request.headers.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        if (!call->file.isEmpty())
            request.headers.append(
                qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        request.body = call->body;
        request.uploadFile = call->file;
        // Held across the send so that a cancel cannot fall between the check and the assignment:
        // it either finds the new task or leaves the flag to be seen here. The reply handler must
        // therefore not run inside KRVNetwork::send, as finish takes this mutex.
        std::lock_guard lock(call->mutex);
        if (call->cancelled) {
            call->done = true;
            return;
        }
        call->current = KRVNetwork::send(
            std::move(request),
            [self, call, renewed, token](const KRVNetwork::Reply& reply) {
                // One renewal per request: a second 401 is the answer.
                if (reply.status == 401 && !renewed && self->m_account) {
                    // A failed renewal reports the error of the 401 itself, not that of the
                    // renewal, and drops the reply's JSON.
                    self->m_account->refreshAccessToken(
                        token, [self, call, reply](bool ok, const Platform::Error&) {
                            if (ok)
                                self->perform(call, true);
                            else
                                call->finish({}, reply.error);
                        });
                    return;
                }
                // JSON and error are passed on together, so a completion can receive a body along
                // with an error and must look at the error first.
                call->finish(reply.json, reply.error);
            },
            call->progress);
    };
    // The token is read where the request starts; a session without an account sends its
    // requests without credentials.
    if (!m_account) {
        send({}, {});
        return;
    }
    // A token that has expired is not noticed here; the 401 reveals it. On the attempt after a
    // renewal this reads the account's token afresh.
    const QString token = m_account->accessToken();
    if (token.isEmpty())
        m_account->dispatchAuthenticatedBlock(send);
    else
        send(token, {});
}
