#include "QuorbitEditor/Import/GoogleDriveSignIn.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QRandomGenerator>

GoogleDriveSignIn::GoogleDriveSignIn(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_network(new QNetworkAccessManager(this)) {
    GoogleImportBrowserManager::registerDefaults();
}

GoogleDriveSignIn::~GoogleDriveSignIn() {
    if (m_handler)
        m_handler->close();
}

QByteArray GoogleDriveSignIn::codeChallenge(const QByteArray& verifier) {
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString GoogleDriveSignIn::emailOfIdToken(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const QByteArray payload = QByteArray::fromBase64(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QJsonDocument::fromJson(payload).object().value(QStringLiteral("email")).toString();
}

QUrl GoogleDriveSignIn::redirectUrl() const {
    return m_handler ? QUrl(m_handler->callback()) : QUrl();
}

bool GoogleDriveSignIn::start(Platform::Error* error) {
    m_done = false;
    m_flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    // Only this machine may answer: the redirect handler listens on the loopback address.
    m_handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, this);
    if (!m_handler->isListening())
        return Platform::fail(
            error, QString::fromLatin1(GoogleImportBrowserManager::kErrorDomain), 3,
            tr("The sign-in could not wait for Google's answer on this computer."));
    m_handler->setCallbackText(tr("Vistrel has your answer. You can close this page."));
    m_flow->setReplyHandler(m_handler);
    m_flow->setAuthorizationUrl(QUrl(GoogleImportBrowserManager::preference(
        GoogleImportBrowserManager::kAuthorizationEndpointKey)));
    m_flow->setAccessTokenUrl(QUrl(
        GoogleImportBrowserManager::preference(GoogleImportBrowserManager::kTokenEndpointKey)));
    m_flow->setClientIdentifier(
        GoogleImportBrowserManager::preference(GoogleImportBrowserManager::kClientIDKey));
    m_flow->setClientIdentifierSharedKey(
        GoogleImportBrowserManager::preference(GoogleImportBrowserManager::kClientSecretKey));
    m_flow->setScope(QString::fromLatin1(kScope));

    // PKCE: the verifier stays here; the authorization request carries only its hash.
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    m_verifier.clear();
    for (int i = 0; i < 64; ++i)
        m_verifier.append(
            kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))]);
    const QByteArray challenge = codeChallenge(m_verifier);
    const QByteArray verifier = m_verifier;
    m_flow->setModifyParametersFunction([challenge,
                                         verifier](QAbstractOAuth::Stage stage,
                                                   QMultiMap<QString, QVariant>* parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
            parameters->insert(QStringLiteral("access_type"), QStringLiteral("offline"));
            parameters->insert(QStringLiteral("prompt"), QStringLiteral("consent"));
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            // The code arrives percent-encoded from the redirect; the token endpoint
            // wants it as issued.
            const QString code = parameters->value(QStringLiteral("code")).toString();
            parameters->replace(QStringLiteral("code"), QUrl::fromPercentEncoding(code.toLatin1()));
            parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(verifier));
        }
    });
    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        const bool opened =
            m_services.openBrowser ? m_services.openBrowser(url) : QDesktopServices::openUrl(url);
        if (!opened)
            fail(tr("No web browser could be opened for the sign-in."));
    });
    connect(m_flow, &QAbstractOAuth::granted, this, &GoogleDriveSignIn::granted);
    connect(m_flow, &QAbstractOAuth::requestFailed, this,
            [this](QAbstractOAuth::Error) { fail(tr("Google did not accept the sign-in.")); });
    // An answer of the token endpoint that is an HTTP error ends the sign-in.
    const QUrl tokenUrl = m_flow->accessTokenUrl();
    connect(
        m_network, &QNetworkAccessManager::finished, this, [this, tokenUrl](QNetworkReply* reply) {
            if (reply->url().adjusted(QUrl::RemoveQuery) == tokenUrl.adjusted(QUrl::RemoveQuery) &&
                reply->error() != QNetworkReply::NoError)
                fail(tr("Google did not accept the sign-in (%1).")
                         .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        });
    m_flow->grant();
    return !m_done;
}

void GoogleDriveSignIn::cancel() {
    m_done = true;
    if (m_handler)
        m_handler->close();
}

void GoogleDriveSignIn::fail(const QString& reason) {
    if (m_done)
        return;
    m_done = true;
    if (m_handler)
        m_handler->close();
    Platform::Error error;
    error.domain = QString::fromLatin1(GoogleImportBrowserManager::kErrorDomain);
    error.code = 4;
    error.message = tr("Signing in to Google Drive failed.");
    error.recoverySuggestion = reason;
    emit failed(error);
}

void GoogleDriveSignIn::granted() {
    if (m_done)
        return;
    const QString idToken = m_flow->extraTokens().value(QStringLiteral("id_token")).toString();
    const QString email = emailOfIdToken(idToken);
    const QString refresh = m_flow->refreshToken();
    if (email.isEmpty() || refresh.isEmpty()) {
        fail(tr("Google's answer did not name the account or allow later access."));
        return;
    }
    m_done = true;
    if (m_handler)
        m_handler->close();
    QJsonObject authorization{{QStringLiteral("email"), email},
                              {QStringLiteral("refresh_token"), refresh},
                              {QStringLiteral("scope"), QString::fromLatin1(kScope)}};
    emit signedIn({email, QJsonDocument(authorization).toJson(QJsonDocument::Compact)},
                  m_flow->token());
}
