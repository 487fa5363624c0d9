#pragma once

#include "Platform/Core/Error.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

inline constexpr const char* KRVEnvironmentLiveIdentifer = "live";
inline constexpr const char* KRVEnvironmentStageIdentifer = "stage";
inline constexpr const char* KRVEnvironmentDevIdentifer = "dev";
// Hosts named by the shared preference "KRVCloudCustomEnvironment" (tests, the debug menu).
inline constexpr const char* KRVEnvironmentCustomIdentifer = "custom";

// One service's settings within an environment, filed under its class's key.
class KRVEnvironmentConfiguration {
public:
    virtual ~KRVEnvironmentConfiguration() = default;
    virtual QString configurationKey() const = 0;
};

// Where the sign-in happens: the browser's authorize page, the token exchange and the
// one-time token that signs a browser in.
class KRVOAuth2Endpoint : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVOAuth2Endpoint";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    QUrl authorizeURL;
    QUrl tokenURL;
    QUrl signinTokenURL;
};

// The signed-in user's profile.
class KRVProfileEndpoint : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVProfileEndpoint";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    QUrl profileURL;
};

// Where uploads go: a file is PUT beneath it under its remote name.
class KRVStorageEndpoint : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVStorageEndpoint";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    QUrl filesURL;
};

// The host of redirect links.
class KRVRedirectHost : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVRedirectHost";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    QString host;
    // "https", or "http" for a loopback host of a custom environment.
    QString scheme = QStringLiteral("https");
};

// What a redirect link says of the program asking.
class KRVRedirectConfiguration : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVRedirectConfiguration";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    static std::shared_ptr<KRVRedirectConfiguration>
    configurationWithProductIdentifier(const QString& product, const QString& language,
                                       const QString& version, const QString& revision);
    QString productIdentifier;
    QString languageIdentifier;
    QString version;
    QString revision;
};

// A public OAuth 2.0 client: no secret, PKCE (S256) instead. The keychain name is the secret
// store's name of the account's tokens, the service name what a keyring manager shows.
class KRVOAuth2ClientConfiguration : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KRVOAuth2ClientConfiguration";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }
    static std::shared_ptr<KRVOAuth2ClientConfiguration>
    configurationWithClientID(const QString& clientID, const QString& redirectURI,
                              const QString& keychainName, const QString& serviceName,
                              const QString& scope);
    QString clientID;
    QString redirectURI;
    QString keychainName;
    QString serviceName;
    QString scope;
};

// One cloud environment (live, stage, dev, or custom): its configurations by key. The live,
// stage and dev environments hold their endpoints from the start; the others are registered.
// Thread-safe.
class KRVEnvironment {
public:
    static std::shared_ptr<KRVEnvironment> liveEnvironment();
    static std::shared_ptr<KRVEnvironment> stageEnvironment();
    static std::shared_ptr<KRVEnvironment> devEnvironment();
    // The environment of the custom hosts in `settings` ("accountURL", "storageURL",
    // "libraryURL", "redirectHost"; "clientID"): each address https, or http on a loopback
    // host. None, with the reason, when a host is missing or not allowed.
    static std::shared_ptr<KRVEnvironment> customEnvironment(const QVariantMap& settings,
                                                             Platform::Error* error = nullptr,
                                                             const QString& identifier = {});
    // The environment of an identifier; none for an unknown one.
    static std::shared_ptr<KRVEnvironment>
    environmentWithIdentifier(const QString& identifier, const QVariantMap& customSettings = {});

    explicit KRVEnvironment(QString identifier);

    QString identifier() const { return m_identifier; }
    bool isLiveEnvironment() const {
        return m_identifier == QLatin1String(KRVEnvironmentLiveIdentifer);
    }
    // The client id a custom environment names (else empty: the build's applies).
    QString customClientID() const { return m_customClientID; }

    void registerConfiguration(std::shared_ptr<KRVEnvironmentConfiguration> configuration);
    bool isConfigurationRegisteredForKey(const QString& key) const;
    std::shared_ptr<KRVEnvironmentConfiguration> configurationForKey(const QString& key) const;
    // Copies in every configuration `other` has under a key this one lacks.
    void mergeUnsetKeysFromEnvironment(const KRVEnvironment& other);

    std::shared_ptr<KRVProfileEndpoint> profileEndpoint() const;
    std::shared_ptr<KRVRedirectConfiguration> redirectConfiguration() const;
    std::shared_ptr<KRVOAuth2Endpoint> oauth2Endpoint() const;
    std::shared_ptr<KRVOAuth2ClientConfiguration> oauth2ClientConfiguration() const;
    std::shared_ptr<KRVStorageEndpoint> storageEndpoint() const;
    std::shared_ptr<KRVRedirectHost> redirectHost() const;
    // The cloud library's host (its endpoint configuration is the library's own).
    QUrl cloudLibraryURL() const { return m_libraryURL; }

    // Whether an address may carry the account's credentials: https, or http to a loopback host.
    static bool isTrustedURL(const QUrl& url);

private:
    void registerHosts(const QString& account, const QString& storage, const QString& library,
                       const QString& redirectHost, const QString& redirectScheme);

    QString m_identifier;
    QString m_customClientID;
    QUrl m_libraryURL;
    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<KRVEnvironmentConfiguration>> m_configurations;
};
