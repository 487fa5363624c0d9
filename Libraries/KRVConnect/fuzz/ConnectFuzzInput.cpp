/*
 * Drives the pairing and upload code with arbitrary bytes, in two ways. headerInput parses the
 * input in-process and hands it to the authenticator and the text parsers; requestInput sends it
 * over a socket pair to a running server and waits for the server to close. Both use a database
 * filled with the same confirmed pairing and a clock fixed at kTime, so an input signed for that
 * moment can pass the checks on any day. Databases, authenticator and server are built on first
 * use and live on, so state carries over from one input to the next.
 */
#include "Libraries/KRVConnect/fuzz/ConnectFuzzInput.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerConnectionInfo.h"
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerInfo.h"
#include "Libraries/KRVConnect/KRVConnectServer/ConnectAuthenticator.h"
#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ConnectFuzz {

namespace {

// A record and keyring holding the one corpus pairing, used and confirmed.
KRVConnectServerDatabase::Storage corpusStorage() {
    // The callbacks capture this pointer by value, so the map lives as long as the storage does.
    // Each call makes its own map, so the two entry points share no secrets.
    auto secrets = std::make_shared<QHash<QString, QByteArray>>();
    secrets->insert(QString::fromLatin1(kIdentifier), QByteArray(kSecret, 32));
    KRVConnectServerDatabase::Storage storage;
    storage.loadRecord = [] {
        return QVariant(QVariantMap{
            {QStringLiteral("serviceID"), QStringLiteral("F0220000-0000-4000-8000-0000000000FF")},
            {QStringLiteral("pairings"),
             QVariantList{QVariantMap{
                 {QStringLiteral("identifier"), QString::fromLatin1(kIdentifier)},
                 {QStringLiteral("created"), QDateTime::fromSecsSinceEpoch(kTime - 60, Qt::UTC)},
                 {QStringLiteral("confirmed"), true}}}}});
    };
    storage.saveRecord = [](const QVariant&) {};
    // The keyring callbacks answer within the call, so the secret is available without an event
    // loop having to run first.
    storage.storeSecret = [secrets](const QString& id, const QByteArray& secret,
                                    std::function<void(const Platform::Error&)> answer) {
        secrets->insert(id, secret);
        answer({});
    };
    storage.loadSecret = [secrets](const QString& id,
                                   std::function<void(const std::optional<QByteArray>&)> answer) {
        answer(secrets->contains(id) ? std::optional<QByteArray>(secrets->value(id))
                                     : std::nullopt);
    };
    storage.removeSecret = [secrets](const QString& id) { secrets->remove(id); };
    return storage;
}

// One clock serves both databases, the authenticator and the server. Nothing here moves it, so
// time stands still at kTime however long the run lasts.
Platform::ManualClock& corpusClock() {
    static Platform::ManualClock clock(QDateTime::fromSecsSinceEpoch(kTime, Qt::UTC));
    return clock;
}

// The static's initialiser runs once, so the sink is set on the first input and later calls cost
// nothing.
void quietLog() {
    static bool quiet = [] {
        Platform::Log::setSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
}

// Qt allows one application object per process, so one made by the test runner is reused.
// QCoreApplication keeps a reference to argc and uses argv for its whole life, hence the statics.
// The object is never deleted, which keeps it out of the destruction order of statics at exit.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "ConnectFuzzer";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication* existing = QCoreApplication::instance())
        return *existing;
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Removes each completed upload at once, so a long run does not fill the temporary folder.
struct NullDelegate : FileReceiverDelegate {
    QString folder;
    void fileReceiverWillReceiveFile(const ReceivedFile&) override {}
    void fileReceiverDidReceiveProgress(const ReceivedFile&, double) override {}
    void fileReceiverDidReceiveFile(const ReceivedFile& file) override { QFile::remove(file.path); }
    void fileReceiverDidCancelFile(const ReceivedFile&) override {}
    void fileReceiverDidReceiveError(const ReceivedFile&, const Platform::Error&) override {}
    QString fileReceiverDestinationFolder() const override { return folder; }
};

// One server for the whole run: connections are handed to it one by one.
struct FuzzServer {
    FuzzServer() {
        application();
        database = std::make_shared<KRVConnectServerDatabase>(corpusStorage(), corpusClock());
        KRVConnectServer::Environment environment;
        environment.announcedAddress = [] {
            return std::optional<QString>(QStringLiteral("127.0.0.1"));
        };
        environment.allAddresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
        environment.hostName = [] { return QStringLiteral("fuzz"); };
        environment.machineType = [] { return QString(); };
        environment.reverseLookup = [](const QString&) { return std::optional<QString>(); };
        environment.clock = &corpusClock();
        // Must stay below the three seconds requestInput waits, or an unfinished request would be
        // given up on before the server closes it.
        environment.httpOptions.idleTimeoutSeconds = 1;
        // Connections come one after another from ever other addresses: the library's
        // clean-up of the last one never refuses the next.
        environment.httpOptions.maxConnections = 64;
        environment.httpOptions.maxConnectionsPerAddress = 64;
        server = std::make_unique<KRVConnectServer>(0, QStringLiteral("vistrel"),
                                                    QStringLiteral("fuzz"), database, environment);
        delegate = std::make_shared<NullDelegate>();
        delegate->folder = QDir(folder.path()).filePath(QStringLiteral("MobileUploads"));
        server->startWithError(nullptr);
        server->addReceiverFactory(std::make_shared<FileReceiverFactory>(delegate));
    }
    // Members are destroyed in reverse order, so the folder goes last, after the server whose
    // receivers write into it.
    QTemporaryDir folder;
    std::shared_ptr<KRVConnectServerDatabase> database;
    std::unique_ptr<KRVConnectServer> server;
    std::shared_ptr<NullDelegate> delegate;
};

// Builds a request without the HTTP parser. Missing parts become empty through value(), so even
// empty input gives a request; a third word on the first line is ignored, as the version is fixed.
// At most 63 lines after the first are read, and one without a colon, or starting with one, is
// dropped. "Content-Length: 5" becomes that name with the value "5".
Platform::HttpServer::Request requestOf(const QByteArray& text) {
    Platform::HttpServer::Request request;
    const QList<QByteArray> lines = text.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    request.version = "HTTP/1.1";
    request.peer = QHostAddress(QHostAddress::LocalHost);
    for (qsizetype i = 1; i < lines.size() && i < 64; ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.append({lines.at(i).left(colon), lines.at(i).mid(colon + 1).trimmed()});
    }
    return request;
}

} // namespace

void headerInput(const std::uint8_t* data, std::size_t size) {
    quietLog();
    application();
    static auto database =
        std::make_shared<KRVConnectServerDatabase>(corpusStorage(), corpusClock());
    static ConnectAuthenticator authenticator(database, corpusClock());
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto request = requestOf(text);
    // A length that is missing or not a number counts as 0.
    authenticator.check(request, request.header("Content-Length").value_or("0").toULongLong());
    if (const auto disposition = request.header("Content-Disposition")) {
        if (const auto name = FileReceiverFactory::extractFileName(*disposition))
            FileReceiverFactory::isAcceptableName(*name);
    }
    (void)ConnectDigest::dataFromHexString(text);
    (void)KRVConnectServerConnectionInfo::fromQRCodeString(QString::fromUtf8(text));
    (void)KRVConnectServerInfo::fromJSONData(text);
    if (const auto version = KRVConnectVersion::fromJSONData(text))
        (void)version->supportedVersions();
}

int g_served = 0;

void requestInput(const std::uint8_t* data, std::size_t size) {
    quietLog();
    static FuzzServer served;
    static quint32 next = 0;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    const QHostAddress peer(quint32(0x0a000000u + (++next & 0xffffu)));
    if (!served.server->isRunning() || !served.server->addConnectionForFuzzing(pair[0], peer)) {
        ::close(pair[1]);
        return;
    }
    std::size_t sent = 0;
    while (sent < size) {
        // The server may close before it has read everything. MSG_NOSIGNAL turns that into an
        // error return instead of a SIGPIPE that would end the process; the answer is still read
        // afterwards.
        const ssize_t n = ::send(pair[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(pair[1], SHUT_WR);
    // Read the answers until the server closes (its idle time ends a request left unfinished).
    char buffer[4096];
    for (;;) {
        pollfd wait{pair[1], POLLIN, 0};
        // Three seconds of silence gives up without counting the connection as served. Otherwise
        // answers are read and discarded until the end of the stream or an error, and only that
        // counts.
        if (::poll(&wait, 1, 3000) <= 0)
            break;
        if (::recv(pair[1], buffer, sizeof buffer, 0) <= 0) {
            ++g_served;
            break;
        }
    }
    ::close(pair[1]);
    // No event loop runs between inputs, so events queued for this thread are handled here.
    QCoreApplication::processEvents();
}

int servedConnections() {
    return g_served;
}

} // namespace ConnectFuzz
