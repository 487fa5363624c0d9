/*
 * Serves phones over HTTP on one address, handing each request to a receiver made by the factory
 * registered for its target. On a connection, begin() picks the receiver and settles refusals from
 * the headers, body() feeds it, and end() or aborted() takes it away. Connections reach the
 * factories, the authenticator and the stop flag through Core, so Core has to outlive the HTTP
 * server. The rest describes the machine to phones, with host names that background reverse
 * lookups find, and builds the connection record behind a pairing code.
 */
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"

#include "Libraries/KRVConnect/KRVConnectServer/NetworkInterfaces.h"
#include "Platform/Core/Log.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using Platform::HttpServer;

HttpResponse bare(int status, bool close) {
    return HttpResponse{status, {}, {}, close};
}

// Takes decimal digits only, so an empty text, a sign or a space gives none. Nineteen digits reach
// at most 9999999999999999999, below the quint64 limit of 18446744073709551615, so the conversion
// cannot overflow; a longer text is refused even when leading zeros make it long.
std::optional<quint64> parseLength(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toULongLong();
}

} // namespace

// What the connections share with the server; outlives the HTTP server's threads.
struct KRVConnectServer::Core {
    std::mutex factoriesLock;
    QHash<quint16, std::shared_ptr<ReceiverFactory>> factories;
    std::unique_ptr<ConnectAuthenticator> authenticator;
    std::atomic<bool> userStoppedServer{false};

    // The factory is copied out under the lock and makes the receiver after the lock is released.
    // The copy keeps a factory alive that is replaced meanwhile, and a slow receiver() holds up no
    // other connection. Null when no factory serves the target.
    std::unique_ptr<HTTPReceiver> receiverFor(const QByteArray& target) {
        std::shared_ptr<ReceiverFactory> factory;
        {
            std::lock_guard lock(factoriesLock);
            factory = factories.value(ConnectMessageType::forTarget(target));
        }
        return factory ? factory->receiver() : nullptr;
    }
};

namespace {

// One request on a connection: the receiver's questions in their order, the checks and the
// answers to refused requests.
class KRVConnectHTTPConnection : public HttpServer::Exchange {
public:
    explicit KRVConnectHTTPConnection(KRVConnectServer::Core& core) : m_core(core) {}

    // None lets the request go on to body() and end(); a response refuses it. The length headers
    // are checked first, then the pairing, then the method, and prepareForBody comes last, so a
    // receiver prepares nothing for a request that fails an earlier check. Refusals ask for a
    // close because a body may still follow, and its bytes would be read as the next request.
    std::optional<HttpResponse> begin(const HttpRequest& request) override {
        m_method = request.method;
        m_target = request.target;
        // Body expected?
        m_receiver = m_core.receiverFor(request.target);
        const bool respondWithURLNotFound = !m_receiver;
        const bool expectsBody =
            m_receiver && m_receiver->expectsRequestBody(request.method, request.target, request);
        // The length headers: one readable length where a body is expected, none (or 0)
        // where not. A body of unknown length is not taken.
        const auto lengthHeader = request.header("Content-Length");
        const int lengths = request.headerCount("Content-Length");
        const bool chunked = request.header("Transfer-Encoding").has_value();
        // A missing header counts as 0, an unreadable one such as "12a" as none. The test of
        // lengthHeader below still tells a missing header from a declared 0 where a body is
        // expected.
        const auto length = lengthHeader ? parseLength(*lengthHeader) : std::optional<quint64>(0);
        if (chunked)
            return bare(expectsBody ? 411 : 400, true);
        if (lengths > 1 || !length || (expectsBody && !lengthHeader))
            return bare(400, true);
        // For a target without a receiver, a declared length of 5 is answered 404 here, while a
        // length of 0 or no length goes on to the 405 below.
        if (!expectsBody && *length != 0)
            return respondWithURLNotFound ? bare(404, true) : bare(400, true);
        // Method supported?
        if (!m_receiver)
            return bare(405, true);
        const quint64 declared = expectsBody ? *length : 0;
        if (m_receiver->requiresAuthentication() &&
            m_core.authenticator->check(request, declared) !=
                ConnectAuthenticator::Outcome::Passed) {
            // Without its receiver the exchange is inert: body() drops what still arrives and
            // aborted() has nobody to tell.
            m_receiver.reset();
            return bare(401, true);
        }
        if (!m_receiver->supportsMethod(request.method, request.target, declared)) {
            auto answer = m_receiver->httpResponseForUnknownMethod(request.method);
            m_receiver.reset();
            if (answer) {
                answer->close = true;
                return answer;
            }
            return bare(405, true);
        }
        if (expectsBody) {
            if (auto refused = m_receiver->prepareForBody(declared, request)) {
                m_receiver.reset();
                refused->close = true;
                return refused;
            }
        }
        return std::nullopt;
    }

    void body(const char* data, std::size_t size) override {
        if (m_receiver)
            m_receiver->processBodyData(data, size);
    }

    // The receiver is moved out, so it is destroyed on return and a later aborted() finds none. A
    // receiver that gives no answer makes a 404, and this one may leave the connection open, since
    // the request was read to its end.
    HttpResponse end() override {
        auto receiver = std::move(m_receiver);
        auto answer = receiver ? receiver->httpResponse(m_method, m_target) : std::nullopt;
        return answer ? *answer : bare(404, false);
    }

    // Tells a receiver still at work why its request broke off. Apart from a timeout, it learns
    // whether the server was stopped, which either the owner's flag or the reason can say.
    void aborted(HttpServer::EndReason reason) override {
        auto receiver = std::move(m_receiver);
        if (!receiver)
            return;
        if (reason == HttpServer::EndReason::TimedOut)
            receiver->connectionDidTimeout();
        else
            receiver->connectionDidClose(m_core.userStoppedServer ||
                                         reason == HttpServer::EndReason::ServerStopped);
    }

private:
    KRVConnectServer::Core& m_core;
    std::unique_ptr<HTTPReceiver> m_receiver;
    QByteArray m_method;
    QByteArray m_target;
};

// The buffer starts zeroed and gethostname gets one byte less than its size, so even a name cut
// short is terminated. Empty on failure.
QString systemHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString systemMachineType() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

std::optional<QString> systemReverseLookup(const QString& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.toLatin1().constData(), &in.sin_addr) != 1)
        return std::nullopt;
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(host);
}

} // namespace

// Reverse lookups take as long as the resolver likes (getnameinfo has no time limit). The
// description reads what the last refresh found, at most a minute old; a refresh runs in the
// background, each lookup on a thread of its own, and waits at most kReverseLookupLimit for
// them. A lookup still running then is given up for that refresh, not started again while it
// runs, and its answer, when it comes, serves the next refresh. The threads are detached: one
// the resolver never lets go of must not hold up the server's end or the program's exit.
struct KRVConnectServer::HostNameCache {
    // One question to the resolver, owned jointly by the cache and the thread that asks, so it
    // survives the cache dropping its address. Its fields are read and written under the cache's
    // lock.
    struct Lookup {
        bool finished = false;
        bool used = false;
        std::optional<QString> name;
    };
    std::mutex lock;
    std::condition_variable answered;
    QHash<QString, std::shared_ptr<Lookup>> lookups;
    QStringList addresses;
    QStringList names;
    // Negative until a first refresh has ended. After that it holds the time hostNames() asked for
    // the refresh, not the time the refresh finished.
    std::chrono::milliseconds filledAt{-1};
    bool running = false;

    static void refresh(const std::shared_ptr<HostNameCache>& cache,
                        const std::function<std::optional<QString>(const QString&)>& lookup,
                        const QStringList& addresses, std::chrono::milliseconds now);
};

// Starts the lookups that are due, waits for them and replaces the cached names in one go. The
// deadline is shared: three silent addresses cost one second together, not three.
void KRVConnectServer::HostNameCache::refresh(
    const std::shared_ptr<HostNameCache>& cache,
    const std::function<std::optional<QString>(const QString&)>& lookup,
    const QStringList& addresses, std::chrono::milliseconds now) {
    const auto deadline = std::chrono::steady_clock::now() + kReverseLookupLimit;
    std::vector<std::shared_ptr<Lookup>> asked;
    std::vector<std::pair<QString, std::shared_ptr<Lookup>>> started;
    {
        std::lock_guard hold(cache->lock);
        for (const QString& address : addresses) {
            std::shared_ptr<Lookup>& slot = cache->lookups[address];
            // One running is waited for again; a late answer nobody used yet is taken as it is.
            if (!slot || (slot->finished && slot->used)) {
                slot = std::make_shared<Lookup>();
                started.emplace_back(address, slot);
            }
            asked.push_back(slot);
        }
    }
    for (const auto& [address, slot] : started) {
        // The thread holds the cache and its slot but nothing of the server, and it asks the
        // resolver before it takes the lock.
        std::thread([cache, lookup, address = address, slot = slot] {
            std::optional<QString> name = lookup(address);
            std::lock_guard hold(cache->lock);
            slot->name = std::move(name);
            slot->finished = true;
            cache->answered.notify_all();
        }).detach();
    }
    std::unique_lock hold(cache->lock);
    // The condition is tested before the first wait, so answers already in are not missed and an
    // empty address list does not wait.
    cache->answered.wait_until(hold, deadline, [&] {
        return std::all_of(asked.begin(), asked.end(),
                           [](const auto& slot) { return slot->finished; });
    });
    QStringList found;
    for (const auto& slot : asked) {
        if (!slot->finished)
            continue;
        // A finished lookup counts as used even when it found no name, so a failure is asked again
        // at the next refresh. Of a name only the first label is kept: "studio.example.net" gives
        // "studio".
        slot->used = true;
        if (slot->name && !slot->name->isEmpty())
            found.append(slot->name->section(QLatin1Char('.'), 0, 0));
    }
    // Addresses the machine no longer has are not asked about again.
    for (auto it = cache->lookups.begin(); it != cache->lookups.end();)
        it = addresses.contains(it.key()) ? std::next(it) : cache->lookups.erase(it);
    cache->addresses = addresses;
    cache->names = found;
    cache->filledAt = now;
    cache->running = false;
}

KRVConnectServer::Environment KRVConnectServer::Environment::system() {
    Environment environment;
    // A process confined to some hosts (the test sandbox confines everything to this machine)
    // announces and listens on an IPv4 address of that list only, never on the network.
    if (qEnvironmentVariableIsSet("VISTREL_REACHABLE_HOSTS")) {
        QStringList confined;
        for (const QString& host :
             qEnvironmentVariable("VISTREL_REACHABLE_HOSTS").split(QLatin1Char(','))) {
            const QHostAddress address(host.trimmed());
            if (address.protocol() == QAbstractSocket::IPv4Protocol)
                confined.append(address.toString());
        }
        // With no IPv4 address in the list there is nothing to announce, and startWithError()
        // fails with kNoAddress.
        environment.announcedAddress = [confined]() -> std::optional<QString> {
            if (confined.isEmpty())
                return std::nullopt;
            return confined.first();
        };
        environment.allAddresses = [confined] { return confined; };
        environment.hostName = systemHostName;
        environment.machineType = systemMachineType;
        environment.reverseLookup = [](const QString&) { return std::optional<QString>(); };
        return environment;
    }
    environment.announcedAddress = [] {
        return NetworkInterfaces::stringWithIPAddress(NetworkInterfaces::systemEntries(),
                                                      NetworkInterfaces::defaultRouteInterface());
    };
    environment.allAddresses = [] {
        return NetworkInterfaces::allIPAddresses(NetworkInterfaces::systemEntries());
    };
    environment.hostName = systemHostName;
    environment.machineType = systemMachineType;
    environment.reverseLookup = systemReverseLookup;
    return environment;
}

KRVConnectServer::KRVConnectServer(quint64 port, QString appIdentifier, QString friendlyName,
                                   std::shared_ptr<KRVConnectServerDatabase> database,
                                   Environment environment)
    : m_port(port), m_appIdentifier(std::move(appIdentifier)), m_database(std::move(database)),
      m_environment(std::move(environment)), m_core(std::make_unique<Core>()),
      m_friendlyName(std::move(friendlyName)), m_hostNameCache(std::make_shared<HostNameCache>()) {
    if (!m_environment.clock)
        m_environment.clock = &Platform::Clock::system();
    m_core->authenticator =
        std::make_unique<ConnectAuthenticator>(m_database, *m_environment.clock);
    addReceiverFactory(std::make_shared<InfoReceiverFactory>(this));
    // The delegate is read at the moment it is needed, so one set after construction is found.
    addReceiverFactory(std::make_shared<HandshakeReceiverFactory>([this] { return delegate(); }));
    addReceiverFactory(std::make_shared<VersionReceiverFactory>());
}

KRVConnectServer::~KRVConnectServer() {
    stopListeningForConnections();
}

void KRVConnectServer::addReceiverFactory(std::shared_ptr<ReceiverFactory> factory) {
    if (!factory)
        return;
    // The database is handed over before the factory enters the table, because connections can use
    // it from then on.
    factory->setDatabase(m_database);
    std::lock_guard lock(m_core->factoriesLock);
    m_core->factories.insert(factory->supportedMessageType(), std::move(factory));
}

bool KRVConnectServer::startWithError(Platform::Error* error) {
    if (isRunning())
        return true;
    const auto address =
        m_environment.announcedAddress ? m_environment.announcedAddress() : std::nullopt;
    if (!address) {
        Platform::log(QStringLiteral("WARNING: Couldn't find IP address"));
        return Platform::fail(error, QString::fromLatin1(kErrorDomain), kNoAddress, {});
    }
    Platform::HttpServer::Options options = m_environment.httpOptions;
    options.address = QHostAddress(*address);
    options.port = static_cast<quint16>(m_port & 0xffff);
    Core* core = m_core.get();
    auto outer = options.acceptConnection;
    // Asked for a peer before its requests are served; the environment's own filter gets a say
    // only when the authenticator does not refuse the peer. The plain Core pointer stays valid
    // because m_core is declared before m_http and so destroyed after it.
    options.acceptConnection = [core, outer](const QHostAddress& peer) {
        return !core->authenticator->isRefused(peer) && (!outer || outer(peer));
    };
    m_core->userStoppedServer = false;
    m_http = std::make_unique<Platform::HttpServer>(options, [core](const HttpRequest&) {
        return std::make_unique<KRVConnectHTTPConnection>(*core);
    });
    Platform::Error httpError;
    if (!m_http->start(&httpError)) {
        Platform::log(QStringLiteral("WARNING: Error occurred starting the HTTP Server: '%@'"),
                      httpError.description());
        m_http.reset();
        return Platform::fail(error, httpError);
    }
    m_address = *address;
    return true;
}

void KRVConnectServer::stopListeningForConnections() {
    if (!m_http)
        return;
    // Set before stop(), because the connections that stop() ends read the flag in aborted().
    // startWithError() clears it again for the next run.
    m_core->userStoppedServer = true;
    m_http->stop();
    m_http.reset();
}

bool KRVConnectServer::isRunning() const {
    return m_http && m_http->isRunning();
}

quint16 KRVConnectServer::listeningPort() const {
    return m_http ? m_http->port() : static_cast<quint16>(m_port & 0xffff);
}

void KRVConnectServer::setMaximumImageDimension(qint64 dimension) {
    std::lock_guard lock(m_infoLock);
    m_maximumImageDimension = dimension;
}

void KRVConnectServer::setFriendlyName(const QString& name) {
    std::lock_guard lock(m_infoLock);
    m_friendlyName = name;
}

QString KRVConnectServer::friendlyName() const {
    std::lock_guard lock(m_infoLock);
    return m_friendlyName;
}

// Never waits for the resolver: it returns what the last refresh found, even when that is stale,
// and starts a new refresh if needed. The first call therefore gives the machine's own name at
// most. With a refresh dated 100 s, a call at 159 s is fresh and one at 160 s starts the next, as
// does a changed address list.
QStringList KRVConnectServer::hostNames(const QStringList& addresses, const QString& hostName) {
    const auto now = m_environment.clock->monotonicNow();
    QStringList names;
    bool refresh = false;
    {
        std::lock_guard lock(m_hostNameCache->lock);
        const bool fresh = m_hostNameCache->filledAt.count() >= 0 &&
                           m_hostNameCache->addresses == addresses &&
                           now - m_hostNameCache->filledAt < std::chrono::minutes(1);
        names = m_hostNameCache->names;
        if (!fresh && !m_hostNameCache->running) {
            // Set under the same lock as the test, so two descriptions asked for at once start a
            // single refresh.
            m_hostNameCache->running = true;
            refresh = true;
        }
    }
    if (refresh && m_environment.reverseLookup) {
        // Its own thread, not the shared queue's: it waits up to the lookups' limit.
        std::thread([cache = m_hostNameCache, lookup = m_environment.reverseLookup, addresses,
                     now] {
            HostNameCache::refresh(cache, lookup, addresses, now);
        }).detach();
    } else if (refresh) {
        // No refresh will run to clear the flag, so it is taken back here.
        std::lock_guard lock(m_hostNameCache->lock);
        m_hostNameCache->running = false;
    }
    if (!hostName.isEmpty() && !names.contains(hostName))
        names.append(hostName);
    return names;
}

KRVConnectServerInfo KRVConnectServer::serverInfo() {
    KRVConnectServerInfo info;
    info.hostName = m_environment.hostName ? m_environment.hostName() : QString();
    info.supportedApplications = {m_appIdentifier};
    {
        std::lock_guard lock(m_infoLock);
        info.friendlyName = m_friendlyName;
        info.maximumImageDimension = static_cast<qint32>(m_maximumImageDimension);
    }
    info.serviceID = m_database->serviceID();
    info.platform = QStringLiteral("linux");
    info.machineType = m_environment.machineType ? m_environment.machineType() : QString();
    info.ipAddresses = m_environment.allAddresses ? m_environment.allAddresses() : QStringList();
    info.hostNames = hostNames(info.ipAddresses, info.hostName);
    info.port = listeningPort();
    return info;
}

std::optional<KRVConnectServerConnectionInfo> KRVConnectServer::connectionInfo() const {
    // A running server gives the address it was started on, even if the machine would announce
    // another by now, because a phone must reach the listener.
    const QString address =
        isRunning()
            ? m_address
            : (m_environment.announcedAddress ? m_environment.announcedAddress().value_or(QString())
                                              : QString());
    if (address.isEmpty())
        return std::nullopt;
    KRVConnectServerConnectionInfo info;
    info.addHost(address, listeningPort());
    return info;
}

std::optional<KRVConnectServerConnectionInfo> KRVConnectServer::newPairingCode() {
    // Comes first, so that without an address no pairing is registered for a code nobody can show.
    auto info = connectionInfo();
    if (!info)
        return std::nullopt;
    const auto pairing = m_database->addPairing();
    info->qrCodeID = pairing.identifier;
    info->secret = pairing.secret;
    return info;
}
