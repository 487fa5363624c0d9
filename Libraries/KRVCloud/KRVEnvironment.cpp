/*
 * Builds the sets of service addresses a program can run against and looks them up by key. The
 * fixed environments and custom ones all pass through customEnvironment, which checks the
 * addresses and has registerHosts derive the endpoints from them. Configurations sit in one table
 * behind a mutex, and the typed getters read it through configurationForKey. The OAuth client and
 * redirect configurations are not derived from hosts: their getters return null until a caller
 * registers or merges them. The same address rule, https or http to a loopback host, serves both
 * the settings here and the requests of other classes.
 */
#include "Libraries/KRVCloud/KRVEnvironment.h"

#include "Libraries/KRVCloud/KRVEnvironmentHosts.h"

#include <arpa/inet.h>
#include <netinet/in.h>

std::shared_ptr<KRVRedirectConfiguration>
KRVRedirectConfiguration::configurationWithProductIdentifier(const QString& product,
                                                             const QString& language,
                                                             const QString& version,
                                                             const QString& revision) {
    auto configuration = std::make_shared<KRVRedirectConfiguration>();
    configuration->productIdentifier = product;
    configuration->languageIdentifier = language;
    configuration->version = version;
    configuration->revision = revision;
    return configuration;
}

// The five arguments are all strings, so swapped ones still compile; keep to the declared order.
// The result has no effect on an environment until it is registered there.
std::shared_ptr<KRVOAuth2ClientConfiguration>
KRVOAuth2ClientConfiguration::configurationWithClientID(const QString& clientID,
                                                        const QString& redirectURI,
                                                        const QString& keychainName,
                                                        const QString& serviceName,
                                                        const QString& scope) {
    auto configuration = std::make_shared<KRVOAuth2ClientConfiguration>();
    configuration->clientID = clientID;
    configuration->redirectURI = redirectURI;
    configuration->keychainName = keychainName;
    configuration->serviceName = serviceName;
    configuration->scope = scope;
    return configuration;
}

namespace {

// Only the identifier and four addresses are set, so a fixed environment has an empty custom
// client ID.
std::shared_ptr<KRVEnvironment> makeFixed(const char* identifier,
                                          const KRVEnvironmentHosts::Hosts& hosts) {
    // A fixed environment is made by the same steps as a custom one.
    QVariantMap settings{{QStringLiteral("accountURL"), QString::fromLatin1(hosts.account)},
                         {QStringLiteral("storageURL"), QString::fromLatin1(hosts.storage)},
                         {QStringLiteral("libraryURL"), QString::fromLatin1(hosts.library)},
                         {QStringLiteral("redirectHost"), QString::fromLatin1(hosts.redirect)}};
    return KRVEnvironment::customEnvironment(settings, nullptr, QString::fromLatin1(identifier));
}

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // An address literal (QUrl gives IPv6 ones without their brackets): 127.0.0.0/8, ::1 or
    // an IPv4-mapped 127 address. Parsed here rather than by Qt Network, which this library
    // reaches only through its plug-in.
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return false;
}

// An address of a custom environment: https anywhere, http only to this machine.
QUrl hostURL(const QVariantMap& settings, const char* key, Platform::Error* error) {
    // A missing key reads as an empty string, which is no valid URL, so it fails in the same way
    // as a malformed address.
    const QUrl url(settings.value(QString::fromLatin1(key)).toString(), QUrl::StrictMode);
    const bool allowed = url.isValid() && !url.host().isEmpty() &&
                         (url.scheme() == QLatin1String("https") ||
                          (url.scheme() == QLatin1String("http") && isLoopback(url.host())));
    if (!allowed) {
        Platform::fail(
            error, QStringLiteral("com.korvane.KRVCloud"), 1,
            QStringLiteral(
                "The custom environment's %1 is no https address (http only on this machine).")
                .arg(QLatin1String(key)));
        return {};
    }
    return url;
}

// Appends to the base's own path instead of replacing it, so a service may live in a subfolder.
// The path must begin with a slash: "/a/" and "/oauth2/token" give "/a/oauth2/token", and the base
// "/" gives "/oauth2/token".
QUrl beneath(const QUrl& base, const QString& path) {
    QUrl url = base;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

} // namespace

KRVEnvironment::KRVEnvironment(QString identifier) : m_identifier(std::move(identifier)) {}

std::shared_ptr<KRVEnvironment> KRVEnvironment::liveEnvironment() {
    // Built on the first call, which the language makes thread-safe, and shared afterwards: a
    // configuration registered in it is seen by every holder of this environment.
    static const auto environment =
        makeFixed(KRVEnvironmentLiveIdentifer, KRVEnvironmentHosts::kLive);
    return environment;
}

std::shared_ptr<KRVEnvironment> KRVEnvironment::stageEnvironment() {
    static const auto environment =
        makeFixed(KRVEnvironmentStageIdentifer, KRVEnvironmentHosts::kStage);
    return environment;
}

std::shared_ptr<KRVEnvironment> KRVEnvironment::devEnvironment() {
    static const auto environment =
        makeFixed(KRVEnvironmentDevIdentifer, KRVEnvironmentHosts::kDev);
    return environment;
}

std::shared_ptr<KRVEnvironment> KRVEnvironment::customEnvironment(const QVariantMap& settings,
                                                                  Platform::Error* error,
                                                                  const QString& identifier) {
    // Each check runs only if the one before passed, so the error names the first bad address and
    // is not overwritten by a later one. An empty library address thus stands for a failure of any
    // of the three.
    const QUrl account = hostURL(settings, "accountURL", error);
    const QUrl storage = account.isEmpty() ? QUrl() : hostURL(settings, "storageURL", error);
    const QUrl library = storage.isEmpty() ? QUrl() : hostURL(settings, "libraryURL", error);
    if (library.isEmpty())
        return nullptr;
    QString redirectHost = settings.value(QStringLiteral("redirectHost")).toString();
    QString redirectScheme = QStringLiteral("https");
    // A redirect host given as an address keeps its scheme and port (a loopback test page).
    if (redirectHost.contains(QLatin1String("://"))) {
        // Read again through hostURL so that a redirect given as an address obeys the same https
        // or loopback rule as the services.
        const QUrl redirect = hostURL(settings, "redirectHost", error);
        if (redirect.isEmpty())
            return nullptr;
        redirectScheme = redirect.scheme();
        redirectHost = redirect.authority();
    }
    if (redirectHost.isEmpty())
        redirectHost = QString::fromLatin1(KRVEnvironmentHosts::kLive.redirect);
    auto environment = std::make_shared<KRVEnvironment>(
        identifier.isEmpty() ? QString::fromLatin1(KRVEnvironmentCustomIdentifer) : identifier);
    environment->m_customClientID = settings.value(QStringLiteral("clientID")).toString();
    environment->registerHosts(account.toString(), storage.toString(), library.toString(),
                               redirectHost, redirectScheme);
    return environment;
}

// The custom settings matter for the custom identifier alone, which builds a new environment on
// each call, while the fixed ones return their shared object. Null means an unknown identifier or
// custom settings that were refused.
std::shared_ptr<KRVEnvironment>
KRVEnvironment::environmentWithIdentifier(const QString& identifier,
                                          const QVariantMap& customSettings) {
    if (identifier == QLatin1String(KRVEnvironmentLiveIdentifer))
        return liveEnvironment();
    if (identifier == QLatin1String(KRVEnvironmentStageIdentifer))
        return stageEnvironment();
    if (identifier == QLatin1String(KRVEnvironmentDevIdentifer))
        return devEnvironment();
    if (identifier == QLatin1String(KRVEnvironmentCustomIdentifer))
        return customEnvironment(customSettings);
    return nullptr;
}

// Expects addresses already checked by the caller, as it parses them without a test of its own.
// Registering replaces earlier entries of the same keys, so a second call moves the environment to
// the new hosts.
void KRVEnvironment::registerHosts(const QString& account, const QString& storage,
                                   const QString& library, const QString& redirectHost,
                                   const QString& redirectScheme) {
    auto oauth = std::make_shared<KRVOAuth2Endpoint>();
    oauth->authorizeURL = beneath(QUrl(account), QStringLiteral("/oauth2/authorize"));
    oauth->tokenURL = beneath(QUrl(account), QStringLiteral("/oauth2/token"));
    oauth->signinTokenURL = beneath(QUrl(account), QStringLiteral("/oauth2/signin-token"));
    registerConfiguration(oauth);
    auto profile = std::make_shared<KRVProfileEndpoint>();
    profile->profileURL = beneath(QUrl(account), QStringLiteral("/api/v1/me"));
    registerConfiguration(profile);
    auto files = std::make_shared<KRVStorageEndpoint>();
    // The closing slash makes this a folder, so a relative file name resolves beneath it instead
    // of replacing "files".
    files->filesURL = beneath(QUrl(storage), QStringLiteral("/api/v1/files/"));
    registerConfiguration(files);
    m_libraryURL = QUrl(library);
    auto redirect = std::make_shared<KRVRedirectHost>();
    redirect->host = redirectHost;
    redirect->scheme = redirectScheme;
    registerConfiguration(redirect);
}

void KRVEnvironment::registerConfiguration(
    std::shared_ptr<KRVEnvironmentConfiguration> configuration) {
    if (!configuration)
        return;
    std::lock_guard lock(m_mutex);
    // The configuration supplies its own key, and an entry already under that key is replaced.
    m_configurations.insert(configuration->configurationKey(), std::move(configuration));
}

bool KRVEnvironment::isConfigurationRegisteredForKey(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_configurations.contains(key);
}

std::shared_ptr<KRVEnvironmentConfiguration>
KRVEnvironment::configurationForKey(const QString& key) const {
    std::lock_guard lock(m_mutex);
    // An unknown key gives a null pointer. The pointer is shared, so the configuration outlives
    // its replacement in the table for as long as a caller holds it.
    return m_configurations.value(key);
}

void KRVEnvironment::mergeUnsetKeysFromEnvironment(const KRVEnvironment& other) {
    if (&other == this)
        return;
    // The other table is copied under its own lock, which is released before this one is taken.
    // The two locks are never held together, so two environments merging from each other at once
    // cannot deadlock.
    QHash<QString, std::shared_ptr<KRVEnvironmentConfiguration>> theirs;
    {
        std::lock_guard lock(other.m_mutex);
        theirs = other.m_configurations;
    }
    std::lock_guard lock(m_mutex);
    // Entries already here win; only missing keys are filled. The objects are shared, not cloned,
    // so a later change to a merged configuration shows in both environments.
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (!m_configurations.contains(it.key()))
            m_configurations.insert(it.key(), it.value());
}

// Null both when nothing is registered under the type's key and when the object found there is of
// another type, so callers of the getters below must check.
template <typename T> static std::shared_ptr<T> typed(const KRVEnvironment& environment) {
    return std::dynamic_pointer_cast<T>(
        environment.configurationForKey(QString::fromLatin1(T::kKey)));
}

std::shared_ptr<KRVProfileEndpoint> KRVEnvironment::profileEndpoint() const {
    return typed<KRVProfileEndpoint>(*this);
}
std::shared_ptr<KRVRedirectConfiguration> KRVEnvironment::redirectConfiguration() const {
    return typed<KRVRedirectConfiguration>(*this);
}
std::shared_ptr<KRVOAuth2Endpoint> KRVEnvironment::oauth2Endpoint() const {
    return typed<KRVOAuth2Endpoint>(*this);
}
std::shared_ptr<KRVOAuth2ClientConfiguration> KRVEnvironment::oauth2ClientConfiguration() const {
    return typed<KRVOAuth2ClientConfiguration>(*this);
}
std::shared_ptr<KRVStorageEndpoint> KRVEnvironment::storageEndpoint() const {
    return typed<KRVStorageEndpoint>(*this);
}
std::shared_ptr<KRVRedirectHost> KRVEnvironment::redirectHost() const {
    return typed<KRVRedirectHost>(*this);
}

bool KRVEnvironment::isTrustedURL(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}
