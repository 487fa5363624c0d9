#pragma once

#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerInfo.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Platform/Network/HttpServer.h"

#include <memory>
#include <optional>

// Message types: which receiver a request target reaches (exactly as sent; a query string
// makes another target).
namespace ConnectMessageType {
inline constexpr quint16 kInfo = 0;
inline constexpr quint16 kFiles = 1;
inline constexpr quint16 kHandshake = 2;
inline constexpr quint16 kVersion = 3;
inline constexpr quint16 kNone = 999;
quint16 forTarget(const QByteArray& target);
} // namespace ConnectMessageType

using HttpResponse = Platform::HttpServer::Response;
using HttpRequest = Platform::HttpServer::Request;

// One request's handler, asked in the order the connection asks (body expected, method
// supported, body, answer); made at the request's first question, dropped after the answer.
// Every call runs on the connection's thread.
class HTTPReceiver {
public:
    virtual ~HTTPReceiver() = default;
    virtual bool requiresAuthentication() const = 0;
    virtual bool supportsMethod(const QByteArray& method, const QByteArray& path,
                                quint64 contentLength) = 0;
    virtual bool expectsRequestBody(const QByteArray& method, const QByteArray& path,
                                    const HttpRequest& request) = 0;
    virtual std::optional<HttpResponse> httpResponse(const QByteArray& method,
                                                     const QByteArray& path) = 0;
    // Before the body is read; an answer here refuses it unread.
    virtual std::optional<HttpResponse> prepareForBody(quint64, const HttpRequest&) {
        return std::nullopt;
    }
    virtual void processBodyData(const char*, std::size_t) {}
    virtual void connectionDidClose(bool /*userStoppedServer*/) {}
    virtual void connectionDidTimeout() {}
    // The answer to a method the receiver does not support; none leaves it to the server (405).
    virtual std::optional<HttpResponse> httpResponseForUnknownMethod(const QByteArray&) {
        return std::nullopt;
    }
};

class ReceiverFactory {
public:
    virtual ~ReceiverFactory() = default;
    virtual std::unique_ptr<HTTPReceiver> receiver() = 0;
    virtual quint16 supportedMessageType() const = 0;
    virtual void setDatabase(std::shared_ptr<KRVConnectServerDatabase>) {}
};

class KRVConnectServerInfoProvider {
public:
    virtual ~KRVConnectServerInfoProvider() = default;
    virtual KRVConnectServerInfo serverInfo() = 0;
};

// Told when a phone sends the handshake, on the connection's thread.
class KRVConnectServerDelegate {
public:
    virtual ~KRVConnectServerDelegate() = default;
    virtual void qrCodeScanned() = 0;
};

// The JSON answer of the small endpoints: status 200, "content-type" "application/json".
HttpResponse jsonDataResponse(const QByteArray& body);

class VersionReceiverFactory : public ReceiverFactory {
public:
    std::unique_ptr<HTTPReceiver> receiver() override;
    quint16 supportedMessageType() const override { return ConnectMessageType::kVersion; }
};

class InfoReceiverFactory : public ReceiverFactory {
public:
    explicit InfoReceiverFactory(KRVConnectServerInfoProvider* provider) : m_provider(provider) {}
    std::unique_ptr<HTTPReceiver> receiver() override;
    quint16 supportedMessageType() const override { return ConnectMessageType::kInfo; }

private:
    KRVConnectServerInfoProvider* m_provider;
};

class HandshakeReceiverFactory : public ReceiverFactory {
public:
    // `delegate` answers who is told of a handshake now (none: nobody).
    explicit HandshakeReceiverFactory(std::function<KRVConnectServerDelegate*()> delegate)
        : m_delegate(std::move(delegate)) {}
    std::unique_ptr<HTTPReceiver> receiver() override;
    quint16 supportedMessageType() const override { return ConnectMessageType::kHandshake; }

private:
    std::function<KRVConnectServerDelegate*()> m_delegate;
};
