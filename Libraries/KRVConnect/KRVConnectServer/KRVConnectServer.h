#pragma once

#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerConnectionInfo.h"
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerInfo.h"
#include "Libraries/KRVConnect/KRVConnectServer/ConnectAuthenticator.h"
#include "Libraries/KRVConnect/KRVConnectServer/ConnectReceivers.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"
#include "Platform/Core/Error.h"
#include "Platform/Network/HttpServer.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The mobile-sharing server: it listens on the one address it announces in the pairing code,
// routes every request to a receiver by its target, runs the pairing checks, and answers the
// refused ones. Receivers are made by the factories registered per message type.
class KRVConnectServer : public KRVConnectServerInfoProvider {
public:
    static constexpr const char* kErrorDomain = "com.korvane.krvconnect.server";
    // How long the host names of a description wait for one reverse lookup.
    static constexpr std::chrono::seconds kReverseLookupLimit{1};
    enum ErrorCode { kNoAddress = 1 };

    // What the server asks of the machine; tests give 127.0.0.1 and names of their own.
    struct Environment {
        std::function<std::optional<QString>()> announcedAddress;
        std::function<QStringList()> allAddresses;
        std::function<QString()> hostName;
        std::function<QString()> machineType;
        // The name the resolver gives an address; none when it gives none. It may take as long
        // as it likes: the description waits kReverseLookupLimit for it, on a thread of its own.
        std::function<std::optional<QString>(const QString& address)> reverseLookup;
        Platform::Clock* clock = nullptr;
        // The bounds of the HTTP server (address and port are the server's own).
        Platform::HttpServer::Options httpOptions;

        static Environment system();
    };

    KRVConnectServer(quint64 port, QString appIdentifier, QString friendlyName,
                     std::shared_ptr<KRVConnectServerDatabase> database,
                     Environment environment = Environment::system());
    // Stops a running server as `stopListeningForConnections` does.
    ~KRVConnectServer() override;
    KRVConnectServer(const KRVConnectServer&) = delete;
    KRVConnectServer& operator=(const KRVConnectServer&) = delete;

    // Replaces any factory of the same message type; may be called while listening.
    void addReceiverFactory(std::shared_ptr<ReceiverFactory> factory);
    bool startWithError(Platform::Error* error);
    // Marks every connection as stopped by its owner, then closes them and the listener.
    void stopListeningForConnections();
    bool isRunning() const;
    // Serves a socket already connected as if it had been accepted (the fuzzers).
    bool addConnectionForFuzzing(int socket, const QHostAddress& peer) {
        return m_http && m_http->addConnection(socket, peer);
    }
    // The port listened on (the configured one, or the one taken for 0), and the address.
    quint16 listeningPort() const;
    QString listeningAddress() const { return m_address; }

    quint64 port() const { return m_port; }
    QString appIdentifier() const { return m_appIdentifier; }
    void setMaximumImageDimension(qint64 dimension);
    void setFriendlyName(const QString& name);
    QString friendlyName() const;
    void setDelegate(KRVConnectServerDelegate* delegate) { m_delegate = delegate; }
    KRVConnectServerDelegate* delegate() const { return m_delegate; }
    std::shared_ptr<KRVConnectServerDatabase> database() const { return m_database; }

    KRVConnectServerInfo serverInfo() override;
    // One host: the announced address with the port; none without an address.
    std::optional<KRVConnectServerConnectionInfo> connectionInfo() const;
    // A new pairing code: the connection record with a new identifier and secret, registered.
    std::optional<KRVConnectServerConnectionInfo> newPairingCode();
    void clearRegisteredQRCodes() { m_database->clearQRCodeIDs(); }

    struct Core;

private:
    QStringList hostNames(const QStringList& addresses, const QString& hostName);

    quint64 m_port;
    QString m_appIdentifier;
    std::shared_ptr<KRVConnectServerDatabase> m_database;
    Environment m_environment;
    std::unique_ptr<Core> m_core;
    std::unique_ptr<Platform::HttpServer> m_http;
    QString m_address;
    mutable std::mutex m_infoLock;
    qint64 m_maximumImageDimension = 0;
    QString m_friendlyName;
    std::atomic<KRVConnectServerDelegate*> m_delegate{nullptr};
    struct HostNameCache;
    std::shared_ptr<HostNameCache> m_hostNameCache;
};
