/*
 * Fetches the user's profile through a short-lived account session, splitting the endpoint's
 * address into a base folder and a last segment because sessions take paths relative to a base.
 */
#include "Libraries/KRVCloud/KRVCloudProfileClient.h"

#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"

#include <QJsonObject>

KRVCloudProfileClient::KRVCloudProfileClient(std::shared_ptr<KRVProfileEndpoint> endpoint,
                                             std::shared_ptr<KRVAccount> account)
    : m_endpoint(std::move(endpoint)), m_account(std::move(account)) {}

void KRVCloudProfileClient::fetchProfile(
    std::function<void(const KRVProfile&, const Platform::Error&)> completion) const {
    const QUrl url = m_endpoint ? m_endpoint->profileURL : QUrl();
    QUrl base = url;
    const QString leaf = url.fileName();
    // "/api/v1/me" has the leaf "me", which leaves the base "/api/v1/". Without an endpoint the
    // leaf is empty, which the session refuses, so the completion still gets an error.
    base.setPath(url.path().left(url.path().size() - leaf.size()));
    KRVAccountHTTPSession::sessionWithAccount(m_account, base)
        ->GET(leaf, {}, [completion](const QJsonValue& reply, const Platform::Error& error) {
            // A reply that is no object reads as an empty one and yields an empty profile. The
            // completion runs on failure too, with the error beside it.
            const QJsonObject object = reply.toObject();
            KRVProfile profile;
            profile.identifier = object.value(QStringLiteral("id")).toString();
            profile.name = object.value(QStringLiteral("name")).toString();
            profile.email = object.value(QStringLiteral("email")).toString();
            completion(profile, error);
        });
}
