/*
 * Builds redirect links that name a target and the program asking, and can add a one-time token
 * that signs the browser in. The plain builder puts a link together from its scheme, host and
 * configuration without any request. The authenticated builder starts from that plain link, asks
 * the server for a token through the account's session, and appends it. A process-wide default
 * configuration, guarded by a mutex, has to be set before defaultBuilder() is called if its links
 * are to describe the program.
 */
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"

#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"
#include "Libraries/KRVCloud/KRVEnvironmentHosts.h"
#include "Platform/Core/DispatchQueue.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <mutex>

namespace {
std::mutex g_defaultMutex;
std::shared_ptr<KRVRedirectConfiguration> g_default;

void addItem(QUrlQuery& query, const char* name, const QString& value) {
    // Encoding the value first keeps its delimiters from being read as part of the query: "a&b"
    // goes in as "a%26b" and stays one value.
    query.addQueryItem(QString::fromLatin1(name),
                       QString::fromLatin1(QUrl::toPercentEncoding(value)));
}
} // namespace

KRVRedirectBuilder::KRVRedirectBuilder(std::shared_ptr<KRVRedirectConfiguration> configuration,
                                       QString host, QString scheme)
    : m_configuration(std::move(configuration)), m_host(std::move(host)),
      m_scheme(std::move(scheme)) {}

KRVRedirectBuilder KRVRedirectBuilder::defaultBuilder() {
    // The builder keeps the configuration that is the default at this moment; setting another one
    // later does not change builders already made.
    return KRVRedirectBuilder(defaultRedirectConfiguration(),
                              QString::fromLatin1(KRVEnvironmentHosts::kLive.redirect));
}

void KRVRedirectBuilder::setDefaultRedirectConfiguration(
    std::shared_ptr<KRVRedirectConfiguration> configuration) {
    std::lock_guard lock(g_defaultMutex);
    g_default = std::move(configuration);
}

std::shared_ptr<KRVRedirectConfiguration> KRVRedirectBuilder::defaultRedirectConfiguration() {
    std::lock_guard lock(g_defaultMutex);
    return g_default;
}

QUrl KRVRedirectBuilder::redirectURLWithTarget(const QString& target) const {
    QUrl url(m_scheme + QStringLiteral("://") + m_host);
    url.setPath(QStringLiteral("/redirect"));
    QUrlQuery query;
    addItem(query, "target", target);
    // Without a configuration the link carries the target alone, as in "/redirect?target=help".
    if (m_configuration) {
        addItem(query, "product", m_configuration->productIdentifier);
        addItem(query, "language", m_configuration->languageIdentifier);
        addItem(query, "version", m_configuration->version);
        addItem(query, "revision", m_configuration->revision);
    }
    url.setQuery(query);
    return url;
}

QString KRVRedirectBuilder::redirectStringWithTarget(const QString& target) const {
    return redirectURLWithTarget(target).toString(QUrl::FullyEncoded);
}

KRVAuthenticatedRedirectBuilder::KRVAuthenticatedRedirectBuilder(
    KRVRedirectBuilder builder, std::shared_ptr<KRVAccount> account, QUrl signinTokenURL)
    : m_builder(std::move(builder)), m_account(std::move(account)),
      m_signinTokenURL(std::move(signinTokenURL)) {}

void KRVAuthenticatedRedirectBuilder::fetchAuthenitcatedRedirectWithTarget(
    const QString& target, std::function<void(const QUrl&, const Platform::Error&)> block) const {
    const QUrl plain = m_builder.redirectURLWithTarget(target);
    // Without a signed-in account or a token address the plain link is the answer, not an error.
    // It is delivered through the queue, so in this case the block does not run inside the
    // caller's own call.
    if (!m_account || m_account->status() != KRVAccount::kStatusSignedIn ||
        m_signinTokenURL.isEmpty()) {
        Platform::DispatchQueue::global()->async([block, plain] { block(plain, {}); });
        return;
    }
    QUrl base = m_signinTokenURL;
    // Splits the address into a base and a last part for the session: "/oauth/token" gives the
    // leaf "token" and the base path "/oauth/", which keeps its closing slash.
    const QString leaf = base.fileName();
    base.setPath(base.path().left(base.path().size() - leaf.size()));
    auto session = KRVAccountHTTPSession::sessionWithAccount(m_account, base);
    session->POST(
        leaf, {{QStringLiteral("target"), target}},
        [block, plain](const QJsonValue& reply, const Platform::Error& error) {
            const QString token = reply.toObject().value(QStringLiteral("token")).toString();
            // A reply without a token string counts as a failure even if the request succeeded.
            // The block then gets an empty address with the error and not the plain link, so a
            // caller wanting to fall back must build that itself.
            if (!error.isNull() || token.isEmpty()) {
                block({}, error.isNull()
                              ? Platform::Error{QString::fromLatin1(KRVNetwork::kURLErrorDomain),
                                                KRVNetwork::kBadServerResponse,
                                                QStringLiteral("The server gave no sign-in token."),
                                                {},
                                                {}}
                              : error);
                return;
            }
            QUrl url = plain;
            // Starts from the plain link's query, so the target and program items stay and the
            // token is added after them.
            QUrlQuery query(url);
            addItem(query, "signin_token", token);
            url.setQuery(query);
            block(url, {});
        });
}
