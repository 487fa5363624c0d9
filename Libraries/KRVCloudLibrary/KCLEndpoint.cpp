#include "Libraries/KRVCloudLibrary/KCLEndpoint.h"

std::shared_ptr<KCLEndpoint> KCLEndpoint::endpointWithHost(const QString& host) {
    auto endpoint = std::make_shared<KCLEndpoint>();
    QUrl root =
        host.contains(QLatin1String("://")) ? QUrl(host) : QUrl(QStringLiteral("https://") + host);
    root.setPath({});
    root.setQuery(QString());
    root.setFragment(QString());
    endpoint->m_root = root;
    return endpoint;
}

std::shared_ptr<KCLEndpoint> KCLEndpoint::endpointForEnvironment(KRVEnvironment& environment) {
    if (auto registered = std::dynamic_pointer_cast<KCLEndpoint>(
            environment.configurationForKey(QString::fromLatin1(kKey))))
        return registered;
    auto endpoint = endpointWithHost(environment.cloudLibraryURL().toString());
    environment.registerConfiguration(endpoint);
    return endpoint;
}

namespace {
QUrl withPath(QUrl url, const QString& path) {
    url.setPath(path);
    return url;
}
} // namespace

QUrl KCLEndpoint::baseURL() const {
    return withPath(m_root, QString::fromLatin1(__v1Path));
}
QUrl KCLEndpoint::capturesURL() const {
    return withPath(m_root, QString::fromLatin1(__v1Path) + QStringLiteral("/captures"));
}
QUrl KCLEndpoint::addDestinationURL() const {
    return withPath(m_root, QString::fromLatin1(__addDestinationPath));
}
QUrl KCLEndpoint::showDestinationPath() const {
    return withPath(m_root, QString::fromLatin1(__showDestinationPath));
}
