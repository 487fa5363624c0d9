#pragma once

#include "Libraries/KRVCloud/KRVEnvironment.h"

#include <QString>
#include <QUrl>

#include <memory>

inline constexpr const char* __v1Path = "/api/v1";
inline constexpr const char* __addDestinationPath = "/Destinations/List";
inline constexpr const char* __showDestinationPath = "/Destinations/Show";
inline constexpr const char* __destinationsEndpoint = "destinations";
inline constexpr const char* __publishesEndpoint = "publishes";
inline constexpr const char* __jobsEndpoint = "jobs";

// Where the cloud library lives: its REST interface beneath "/api/v1" of its host and its
// web pages there. Every environment has one: the endpoint of its cloud-library host.
class KCLEndpoint : public KRVEnvironmentConfiguration {
public:
    static constexpr const char* kKey = "KCLEndpoint";
    QString configurationKey() const override { return QString::fromLatin1(kKey); }

    // `host` is a host name (https), or an address of a host with its scheme and port.
    static std::shared_ptr<KCLEndpoint> endpointWithHost(const QString& host);
    // The environment's registered endpoint, else the one of its cloud-library host (kept).
    static std::shared_ptr<KCLEndpoint> endpointForEnvironment(KRVEnvironment& environment);

    QString host() const { return m_root.host(); }
    QUrl baseURL() const;
    QUrl capturesURL() const;
    QUrl hostURL() const { return m_root; }
    QUrl addDestinationURL() const;
    QUrl showDestinationPath() const;

private:
    QUrl m_root; // scheme, host and port
};
