/*
 * Maps request targets to message types and answers the three small endpoints that take no body:
 * version, info and handshake. Each factory makes a new receiver per call, and the shared base
 * class holds the method, the target and whether authentication is required. Every answer checks
 * method and target again and gives none on a mismatch.
 */
#include "Libraries/KRVConnect/KRVConnectServer/ConnectReceivers.h"

namespace ConnectMessageType {
// The same targets are spelled out again in the receivers' own checks, so a path has to change in
// both places.
quint16 forTarget(const QByteArray& target) {
    if (target == "/krv/v1/info")
        return kInfo;
    if (target == "/krv/v1/files")
        return kFiles;
    if (target == "/krv/v1/handshake")
        return kHandshake;
    if (target == "/krv/version")
        return kVersion;
    return kNone;
}
} // namespace ConnectMessageType

HttpResponse jsonDataResponse(const QByteArray& body) {
    return HttpResponse{200, {{"content-type", "application/json"}}, body, false};
}

namespace {

// A receiver of one method and target without a body.
class SimpleReceiver : public HTTPReceiver {
public:
    SimpleReceiver(QByteArray method, QByteArray path, bool authenticated)
        : m_method(std::move(method)), m_path(std::move(path)), m_authenticated(authenticated) {}
    bool requiresAuthentication() const override { return m_authenticated; }
    bool supportsMethod(const QByteArray& method, const QByteArray& path, quint64) override {
        return valid(method, path);
    }
    bool expectsRequestBody(const QByteArray&, const QByteArray&, const HttpRequest&) override {
        return false;
    }

protected:
    bool valid(const QByteArray& method, const QByteArray& path) const {
        return method == m_method && path == m_path;
    }

private:
    QByteArray m_method;
    QByteArray m_path;
    bool m_authenticated;
};

class VersionReceiver : public SimpleReceiver {
public:
    // Needs no authentication, so a peer can learn the versions before it holds a pairing.
    VersionReceiver() : SimpleReceiver("GET", "/krv/version", false) {}
    std::optional<HttpResponse> httpResponse(const QByteArray& method,
                                             const QByteArray& path) override {
        if (!valid(method, path))
            return std::nullopt;
        // Current and minimum are both 1, so supportedVersions on the reading side yields just
        // {1}.
        return jsonDataResponse(KRVConnectVersion{1, 1}.encodeToJSONData());
    }
};

class InfoReceiver : public SimpleReceiver {
public:
    // The provider is not owned and must outlive the receiver. Without one, httpResponse gives no
    // answer.
    explicit InfoReceiver(KRVConnectServerInfoProvider* provider)
        : SimpleReceiver("GET", "/krv/v1/info", true), m_provider(provider) {}
    std::optional<HttpResponse> httpResponse(const QByteArray& method,
                                             const QByteArray& path) override {
        if (!valid(method, path) || !m_provider)
            return std::nullopt;
        // Asked anew for each request, on the connection's thread, so the provider must cope with
        // calls from there.
        return jsonDataResponse(m_provider->serverInfo().encodeToJSONData());
    }

private:
    KRVConnectServerInfoProvider* m_provider;
};

class HandshakeReceiver : public SimpleReceiver {
public:
    explicit HandshakeReceiver(std::function<KRVConnectServerDelegate*()> delegate)
        : SimpleReceiver("POST", "/krv/v1/handshake", true), m_delegate(std::move(delegate)) {}
    std::optional<HttpResponse> httpResponse(const QByteArray& method,
                                             const QByteArray& path) override {
        if (!valid(method, path))
            return std::nullopt;
        // The function is called at each handshake, so the delegate may change between requests.
        // An empty function or a null delegate only skips the notice; the phone still gets 204.
        if (auto* delegate = m_delegate ? m_delegate() : nullptr)
            delegate->qrCodeScanned();
        return HttpResponse{204, {}, {}, false};
    }

private:
    std::function<KRVConnectServerDelegate*()> m_delegate;
};

} // namespace

std::unique_ptr<HTTPReceiver> VersionReceiverFactory::receiver() {
    return std::make_unique<VersionReceiver>();
}

std::unique_ptr<HTTPReceiver> InfoReceiverFactory::receiver() {
    return std::make_unique<InfoReceiver>(m_provider);
}

std::unique_ptr<HTTPReceiver> HandshakeReceiverFactory::receiver() {
    return std::make_unique<HandshakeReceiver>(m_delegate);
}
