/*
 * Reads one address with Qt's network classes and reports a single outcome through a callback: the
 * body, or an error. `start` makes a `NetworkFetch` and calls `begin`, which checks scheme and
 * host before any request is made, then ties the reply's signals and a deadline to `finish`. Body
 * bytes gather in `m_body` through `readAvailable`, and `replyFinished` makes the last checks.
 * Whichever event gets to `finish` first decides the outcome, because `m_finished` turns the later
 * ones away. `cancel` sets the same flag but drops the callback instead of calling it.
 */
#include "Platform/Network/WebFetch.h"

#include "Platform/Core/Clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace Platform {

namespace {

constexpr int kMaxRedirects = 10;

// None when every host may be reached.
const std::optional<QStringList>& reachableHosts() {
    static const std::optional<QStringList> hosts = []() -> std::optional<QStringList> {
        if (!qEnvironmentVariableIsSet("VISTREL_REACHABLE_HOSTS"))
            return std::nullopt;
        QStringList list;
        for (const QString& host :
             qEnvironmentVariable("VISTREL_REACHABLE_HOSTS").split(QLatin1Char(',')))
            if (!host.trimmed().isEmpty())
                list << host.trimmed().toLower();
        return list;
    }();
    return hosts;
}

class NetworkFetch final : public WebFetch {
public:
    NetworkFetch(WebFetch::Options options, WebFetch::Completion done)
        : m_options(std::move(options)), m_done(std::move(done)) {}

    // The timers and the reply's signals capture `this`, so they have to be stopped before the
    // object goes.
    ~NetworkFetch() override { cancel(); }

    void begin(const QUrl& url) {
        if (!schemeAllowed(url)) {
            // Answered later like every other outcome, so callers see one order of events.
            finishLater(errorFor(SchemeRefused, url));
            return;
        }
        if (!isReachableHost(url)) {
            finishLater(errorFor(HostRefused, url));
            return;
        }
        m_manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(url);
        // With this policy Qt holds each redirect until `redirectAllowed` is emitted, so the next
        // address is checked before it is contacted. Otherwise a permitted host could send the
        // fetch on to one that is not in the list.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        for (const auto& [name, value] : m_options.headers)
            request.setRawHeader(name, value);
        m_reply = m_manager->get(request);
        QObject::connect(m_reply, &QNetworkReply::redirected, m_reply, [this](const QUrl& to) {
            if (!schemeAllowed(to))
                finish(std::nullopt, errorFor(SchemeRefused, to));
            else if (!isReachableHost(to))
                finish(std::nullopt, errorFor(HostRefused, to));
            else
                emit m_reply->redirectAllowed();
        });
        // A body announced as too large is refused before it is downloaded. When no length is
        // announced, the count in `readAvailable` still bounds it.
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, m_reply, [this] {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_options.maxBytes)
                finish(std::nullopt, errorFor(TooLarge, m_reply->url()));
        });
        QObject::connect(m_reply, &QNetworkReply::readyRead, m_reply, [this] { readAvailable(); });
        QObject::connect(m_reply, &QNetworkReply::finished, m_reply, [this] { replyFinished(); });
        // Runs from the start of the request and is not renewed when data arrives, so it bounds
        // the whole transfer, redirects included.
        m_deadline = Clock::system().schedule(m_options.timeout, [this] {
            finish(std::nullopt, errorFor(TimedOut, m_reply ? m_reply->url() : QUrl()));
        });
    }

    // May run again after the outcome, from the destructor: `dropReply` then finds neither reply
    // nor manager and does nothing.
    void cancel() override {
        m_done = nullptr;
        m_finished = true;
        m_deadline.cancel();
        m_later.cancel();
        dropReply();
    }

    bool isFinished() const override { return m_finished; }

private:
    // An invalid address fails here too, and is therefore reported as SchemeRefused.
    bool schemeAllowed(const QUrl& url) const {
        return url.isValid() && m_options.schemes.contains(url.scheme(), Qt::CaseInsensitive);
    }

    // `detail` is used for NetworkFailed alone. `toDisplayString` leaves a password in the address
    // out of the message.
    Error errorFor(ErrorCode code, const QUrl& url, const QString& detail = {}) const {
        const QString address = url.toDisplayString();
        QString message;
        switch (code) {
        case SchemeRefused:
            message = QStringLiteral("The address “%1” may not be read").arg(address);
            break;
        case TooLarge:
            message = QStringLiteral("The contents of “%1” are larger than %2 bytes")
                          .arg(address)
                          .arg(m_options.maxBytes);
            break;
        case TimedOut:
            message = QStringLiteral("Reading “%1” took longer than %2 ms")
                          .arg(address)
                          .arg(m_options.timeout.count());
            break;
        case NetworkFailed:
            message = QStringLiteral("“%1” could not be read: %2").arg(address, detail);
            break;
        case NotWanted:
            message =
                QStringLiteral("The contents of “%1” are not what was asked for").arg(address);
            break;
        case HostRefused:
            message = QStringLiteral("“%1” is on a host this process may not reach").arg(address);
            break;
        }
        return Error{QString::fromLatin1(kWebFetchErrorDomain), code, message, {}, {}};
    }

    void readAvailable() {
        if (m_finished || !m_reply)
            return;
        // With a limit of 100 and 90 bytes held, `room` is 10 and up to 11 bytes are read: a total
        // of 100 passes, 101 is refused. `m_body` thus grows at most one byte past the limit.
        const qint64 room = m_options.maxBytes - m_body.size();
        // Read one byte past the limit, so a body of exactly the limit still passes.
        m_body += m_reply->read(room + 1);
        if (m_body.size() > m_options.maxBytes) {
            finish(std::nullopt, errorFor(TooLarge, m_reply->url()));
            return;
        }
        if (!m_headChecked && m_body.size() >= m_options.headBytes)
            checkHead();
    }

    // The flag is set before the question, so `acceptHead` is asked once at most. Without an
    // `acceptHead` every body passes. On false the outcome has already been reported through
    // `finish`, and the caller has only to return.
    bool checkHead() {
        m_headChecked = true;
        if (!m_options.acceptHead || m_options.acceptHead(m_body.left(m_options.headBytes)))
            return true;
        finish(std::nullopt, errorFor(NotWanted, m_reply ? m_reply->url() : QUrl()));
        return false;
    }

    void replyFinished() {
        if (m_finished || !m_reply)
            return;
        // Bytes may still wait in the reply when it finishes. Taking them can itself end the
        // fetch, as too large or not wanted.
        readAvailable();
        if (m_finished)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A redirect to a scheme the network layer cannot read ends here, before `redirected`.
        if (m_reply->error() == QNetworkReply::ProtocolUnknownError) {
            finish(std::nullopt, errorFor(SchemeRefused, m_reply->url()));
            return;
        }
        if (m_reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt, errorFor(NetworkFailed, m_reply->url(), m_reply->errorString()));
            return;
        }
        // Reached only when Qt reported no error. An address without an HTTP status, such as
        // data:, gives 0 here and passes.
        if (status >= 400) {
            finish(std::nullopt,
                   errorFor(NetworkFailed, m_reply->url(), QStringLiteral("HTTP %1").arg(status)));
            return;
        }
        // A body shorter than `headBytes` never got to the check in `readAvailable`: with 64
        // wanted and 40 received, `acceptHead` sees the 40 here.
        if (!m_headChecked && !checkHead())
            return;
        finish(std::move(m_body), Error{});
    }

    // The timer is kept in `m_later` so that `cancel` can still stop the answer.
    void finishLater(const Error& error) {
        m_later = Clock::system().schedule(std::chrono::milliseconds(0),
                                           [this, error] { finish(std::nullopt, error); });
    }

    void finish(std::optional<QByteArray> body, const Error& error) {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.cancel();
        dropReply();
        // Taken out of the member before the call, so it cannot be run from there a second time.
        // An empty callback is skipped.
        if (auto done = std::move(m_done)) {
            m_done = nullptr;
            done(std::move(body), error);
        }
    }

    void dropReply() {
        if (QPointer<QNetworkReply> reply = m_reply) {
            // Cleared and disconnected before the abort, because `abort` emits `finished`, which
            // would otherwise lead back into `replyFinished`.
            m_reply = nullptr;
            reply->disconnect();
            reply->abort();
            reply->deleteLater();
        }
        // Deleted later like the reply, since this may run inside one of the reply's signals. The
        // manager is the reply's parent, so deleting it here would delete the reply at once.
        if (m_manager)
            m_manager.release()->deleteLater();
    }

    WebFetch::Options m_options;
    WebFetch::Completion m_done;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    Timer m_deadline;
    Timer m_later;
    bool m_headChecked = false;
    bool m_finished = false;
};

} // namespace

WebFetch::~WebFetch() = default;

bool WebFetch::isReachableHost(const QUrl& url) {
    const std::optional<QStringList>& hosts = reachableHosts();
    if (!hosts)
        return true;
    QString host = url.host().toLower();
    // An address without a host (data:) reaches no machine at all.
    if (host.isEmpty())
        return true;
    // An IPv6 literal is listed without its brackets.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return hosts->contains(host);
}

std::unique_ptr<WebFetch> WebFetch::start(const QUrl& url, Options options, Completion done) {
    auto fetch = std::make_unique<NetworkFetch>(std::move(options), std::move(done));
    fetch->begin(url);
    return fetch;
}

} // namespace Platform
