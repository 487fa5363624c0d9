/*
 * Checks remote calls between two real processes: a peer program serves a few small operations on
 * the session bus, and the tests call them through a proxy. Most tests begin with `startServer`,
 * which waits for the peer's "ready" line before connecting, because the bus name does not exist
 * earlier. Asynchronous answers and the news of a lost server arrive through the event loop, so
 * the tests wait with `waitUntil` instead of blocking. The remaining tests cover bus names, the
 * mapping of selectors to member names, and a replay of stored wire inputs in this process.
 */
#include "Platform/Core/PropertyList.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "Platform/Ipc/ServerNames.h"
#include "Platform/Ipc/fuzz/WireFormatFuzzInput.h"
#include "TestSupport/TestSupport.h"

#include "PeerProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Platform;
using namespace std::chrono_literals;

namespace {

// Must equal the protocol name that the peer's `serve` mode gives its server, since the interface
// name is built from it.
const QString kProtocol = QStringLiteral("TestProtocol");

// Members are destroyed in reverse order, so the proxy is released before the peer is killed.
struct RunningServer {
    std::unique_ptr<PeerProcess> peer;
    std::shared_ptr<RemoteObjectProxy> proxy;
};

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed connection
// therefore still returns, with a null proxy, and callers must check `proxy` before using it.
RunningServer startServer(const QString& name, QStringList extra = {},
                          RemoteObjectProxy::Options options = {}) {
    RunningServer server;
    // `extra` lands right after the name, where the peer starts to read its option pairs.
    server.peer = std::make_unique<PeerProcess>(QStringList{QStringLiteral("serve"), name} + extra);
    EXPECT_EQ(server.peer->firstLine(), "ready");
    Error error;
    server.proxy = RemoteObjectProxy::connect(name, kProtocol, options, &error);
    EXPECT_TRUE(server.proxy) << error.description().toStdString();
    return server;
}

// Answers with whatever the test has set, for whichever name is asked. A field left unset answers
// `nullopt`, meaning that the bus could not tell.
class FixedCredentials final : public BusCredentials {
public:
    std::optional<quint32> uid;
    std::optional<qint64> pid;
    std::optional<quint32> unixUser(const QString&) override { return uid; }
    std::optional<qint64> processId(const QString&) override { return pid; }
};

} // namespace

TEST(RemoteObject, CallReturnsTheResultSyncAndAsync) {
    RunningServer server = startServer(QLatin1String(ServerNames::kCaptureHelper));
    ASSERT_TRUE(server.proxy);
    RemoteObjectProxy& proxy = *server.proxy;
    // No options were given, so this is the default. Other tests count on these 5 seconds when
    // they choose their own limits.
    EXPECT_EQ(proxy.timeout(), 5000ms);

    Error error;
    EXPECT_EQ(proxy.call(QStringLiteral("add:to:"), {2, 40}, &error), QVariant(42LL));
    // Mixes whole and fractional numbers, a bool and a non-ASCII name, so a loss in either
    // direction of the echo would show.
    const QVariantMap map{{QStringLiteral("rect"), QVariantList{1.5, 2, 300, 400}},
                          {QStringLiteral("muted"), true},
                          {QStringLiteral("name"), QStringLiteral("Écran")}};
    EXPECT_EQ(proxy.call(QStringLiteral("echo:"), {map}, &error), QVariant(map));
    // Nil travels as nil.
    EXPECT_EQ(proxy.call(QStringLiteral("echo:"), {QVariant()}, &error), QVariant());

    std::optional<RemoteObjectProxy::Result> async;
    // The callback writes to a local variable, so the test has to wait for it before the function
    // ends.
    proxy.callAsync(QStringLiteral("add:to:"), {-5, 3},
                    [&](const RemoteObjectProxy::Result& r) { async = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return async.has_value(); }));
    ASSERT_TRUE(async->ok());
    EXPECT_EQ(*async->value, QVariant(-2LL));

    // The operation's own error crosses whole.
    EXPECT_FALSE(proxy.call(QStringLiteral("failWith:"), {QStringLiteral("Disk full")}, &error));
    // Domain, code and suggestion are fixed in the peer's `failWith:` handler; only the message
    // comes from the argument sent here.
    EXPECT_EQ(error.domain, QStringLiteral("com.korvane.test"));
    EXPECT_EQ(error.code, 42);
    EXPECT_EQ(error.message, QStringLiteral("Disk full"));
    EXPECT_EQ(error.recoverySuggestion, QStringLiteral("Try again."));
}

// Two different failures: a well-formed name that nobody owns gives NotConnected, while a
// malformed one gives InvalidName.
TEST(RemoteObject, ConnectingToANameWithoutServerFails) {
    Error error;
    EXPECT_FALSE(
        RemoteObjectProxy::connect(QLatin1String(ServerNames::kRecorder), kProtocol, &error));
    EXPECT_EQ(error.code, IpcError::NotConnected);
    EXPECT_FALSE(RemoteObjectProxy::connect(QStringLiteral("not a name"), kProtocol, &error));
    EXPECT_EQ(error.code, IpcError::InvalidName);
}

TEST(RemoteObject, CallToAHungServerTimesOutWithinTheBound) {
    RemoteObjectProxy::Options options;
    options.timeout = 1000ms;
    RunningServer server = startServer(QLatin1String(ServerNames::kEditorResponse), {}, options);
    ASSERT_TRUE(server.proxy);

    QElapsedTimer clock;
    clock.start();
    Error error;
    EXPECT_FALSE(server.proxy->call(QStringLiteral("hangFor:"), {30000}, &error));
    EXPECT_EQ(error.code, IpcError::TimedOut) << error.description().toStdString();
    // The limit lies between the 1-second timeout and the 30-second sleep, and below the 5-second
    // default. Passing shows that the proxy gave up by itself and used the timeout from the
    // options.
    EXPECT_LT(clock.elapsed(), 3000);

    std::optional<RemoteObjectProxy::Result> async;
    clock.restart();
    // The server is still asleep in the first call, so even this quick addition gets no answer and
    // must time out too.
    server.proxy->callAsync(QStringLiteral("add:to:"), {1, 1},
                            [&](const RemoteObjectProxy::Result& r) { async = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return async.has_value(); }, 5s));
    EXPECT_FALSE(async->ok());
    EXPECT_EQ(async->error.code, IpcError::TimedOut);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(RemoteObject, ServerThatQuitsIsSeenAsGone) {
    RunningServer server = startServer(QLatin1String(ServerNames::kRecorder));
    ASSERT_TRUE(server.proxy);
    int invalidations = 0;
    ObserverToken token = server.proxy->onInvalidated([&] { ++invalidations; });
    EXPECT_TRUE(server.proxy->send(QStringLiteral("quit"), {}));
    // Waits for a count of exactly one; a second notice arriving at the same moment would leave
    // the condition false.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return invalidations == 1; }));
    EXPECT_FALSE(server.proxy->isValid());
    Error error;
    // The proxy knows by now that its server is gone, so the error is PeerGone and not a timeout.
    EXPECT_FALSE(server.proxy->call(QStringLiteral("add:to:"), {1, 2}, &error));
    EXPECT_EQ(error.code, IpcError::PeerGone);
    // An observer added late still hears of it.
    int late = 0;
    ObserverToken lateToken = server.proxy->onInvalidated([&] { ++late; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return late == 1; }));
}

TEST(RemoteObject, ServerKilledDuringACallEndsTheCallAsGone) {
    RunningServer server = startServer(QLatin1String(ServerNames::kScriptExecutor));
    ASSERT_TRUE(server.proxy);
    std::optional<RemoteObjectProxy::Result> async;
    server.proxy->callAsync(QStringLiteral("hangFor:"), {30000},
                            [&](const RemoteObjectProxy::Result& r) { async = r; });
    // The condition is never true, so this just runs the event loop for 200 ms. That gives the
    // call time to reach the server before the kill.
    TestSupport::waitUntil([] { return false; }, 200ms);
    server.peer->process().kill();
    // Three seconds is less than the default timeout of five, so an answer within it comes from
    // the loss of the server and not from the clock.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return async.has_value(); }, 3s));
    EXPECT_EQ(async->error.code, IpcError::PeerGone) << async->error.description().toStdString();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !server.proxy->isValid(); }));
}

// The check made on the server's side. The peer gets either a process id to accept or a false user
// id for its callers, and the same call is tried under each setting.
TEST(RemoteObject, ServerRefusesCallersOtherThanTheNamedPeer) {
    const QString ourPid = QString::number(QCoreApplication::applicationPid());
    struct Case {
        const char* what;
        QStringList options;
        bool allowed;
    } cases[] = {
        {"named peer is us", {QStringLiteral("--peer-pid"), ourPid}, true},
        {"named peer is another process",
         {QStringLiteral("--peer-pid"), QStringLiteral("1")},
         false},
        {"caller of another user",
         {QStringLiteral("--pretend-uid"), QStringLiteral("4242")},
         false},
    };
    // `&c - cases` is the index of the case, so the names end in peer0, peer1 and peer2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A name per case, so no case waits for the last one's name to be released.
        RunningServer server = startServer(
            QStringLiteral("com.korvane.vistrel.test.peer%1").arg(&c - cases), c.options);
        // Connecting succeeds even for a caller that will be refused. The refusal comes with the
        // first call, as AccessDenied.
        ASSERT_TRUE(server.proxy);
        Error error;
        const std::optional<QVariant> result =
            server.proxy->call(QStringLiteral("add:to:"), {1, 2}, &error);
        EXPECT_EQ(result.has_value(), c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(error.code, IpcError::AccessDenied);
        }
    }
}

// The same check from the client's side: `connect` itself fails when the owner of the name is not
// the expected process or belongs to another user.
TEST(RemoteObject, ClientRefusesAServerOfAnotherUserOrProcess) {
    PeerProcess peer({QStringLiteral("serve"), QStringLiteral("com.korvane.vistrel.test.client")});
    ASSERT_EQ(peer.firstLine(), "ready");
    const QString name = QStringLiteral("com.korvane.vistrel.test.client");

    RemoteObjectProxy::Options expectPeer;
    expectPeer.expectedProcessId = peer.pid();
    EXPECT_TRUE(RemoteObjectProxy::connect(name, kProtocol, expectPeer, nullptr));

    RemoteObjectProxy::Options expectOther;
    // Any number other than the peer's real id will do; no such process has to exist.
    expectOther.expectedProcessId = peer.pid() + 100000;
    Error error;
    EXPECT_FALSE(RemoteObjectProxy::connect(name, kProtocol, expectOther, &error));
    EXPECT_EQ(error.code, IpcError::AccessDenied);

    auto stranger = std::make_shared<FixedCredentials>();
    // Only the user is set. The process id stays unknown, which does not matter here because these
    // options expect no particular process.
    stranger->uid = 4242;
    RemoteObjectProxy::Options otherUser;
    otherUser.credentials = stranger;
    EXPECT_FALSE(RemoteObjectProxy::connect(name, kProtocol, otherUser, &error));
    EXPECT_EQ(error.code, IpcError::AccessDenied);
}

TEST(RemoteObject, HostileCallsGetErrorsAndTheServerLivesOn) {
    RunningServer server = startServer(QLatin1String(ServerNames::kCaptureHelper));
    ASSERT_TRUE(server.proxy);
    RemoteObjectProxy& proxy = *server.proxy;
    // The unique name addresses the server's own connection, so the raw calls reach the very
    // process that the proxy is connected to.
    const QString destination = proxy.uniqueName();
    const QString interface = QStringLiteral("com.korvane.vistrel.TestProtocol");

    PeerProcess hostile({QStringLiteral("hostile"), destination, interface});
    QMap<QByteArray, QByteArray> answers;
    // An empty line ends the loop, which happens when the peer has exited or has been silent for
    // 60 seconds. The limit is as long as the peer's own wait for one reply.
    for (QByteArray line = hostile.firstLine(60000); !line.isEmpty();
         line = hostile.nextLine(60000)) {
        // A line such as "tooFew=com.korvane.vistrel.Error.InvalidArguments" gives the case name
        // and its error. A line without "=" gets an empty answer and so fails the comparison
        // below.
        const QList<QByteArray> parts = line.split('=');
        answers.insert(parts.value(0), parts.value(1));
    }
    const QByteArray prefix = "com.korvane.vistrel.Error.";
    // The maps are compared whole, so a case that is absent, extra or answered differently fails.
    // The order does not matter, as QMap sorts by key.
    const QMap<QByteArray, QByteArray> expected{
        {"unknown", prefix + "UnknownOperation"},
        {"string", prefix + "InvalidArguments"},
        {"tooFew", prefix + "InvalidArguments"},
        {"tooMany", prefix + "InvalidArguments"},
        {"notPlist", prefix + "InvalidArguments"},
        {"wrongKind", prefix + "InvalidArguments"},
        {"nilNumber", prefix + "InvalidArguments"},
        {"hundredMB", prefix + "TooLarge"},
        {"sixtyMB", prefix + "TooLarge"},
        {"valid", "ok"},
        {"hiddenNesting", prefix + "InvalidArguments"},
        {"sharedNodes", prefix + "InvalidArguments"},
    };
    EXPECT_EQ(answers, expected);
    ASSERT_TRUE(server.peer->isRunning());

    // The same through the proxy, with the system's error codes.
    Error error;
    EXPECT_FALSE(proxy.call(QStringLiteral("add:to:"), {QStringLiteral("two"), 3}, &error));
    EXPECT_EQ(error.code, IpcError::InvalidArguments);
    EXPECT_FALSE(proxy.call(QStringLiteral("noSuch:"), {1}, &error));
    EXPECT_EQ(error.code, IpcError::UnknownOperation);
    // Refused before it is sent: the bus library would abort on an array this large.
    EXPECT_FALSE(proxy.call(QStringLiteral("echo:"), {QByteArray(100 * 1000 * 1000, 'y')}, &error));
    EXPECT_EQ(error.code, IpcError::TooLarge);

    // The same proxy and server still work after all the refused calls: 20 + 22 gives 42.
    EXPECT_EQ(proxy.call(QStringLiteral("add:to:"), {20, 22}, &error), QVariant(42LL));
    EXPECT_TRUE(proxy.isValid());
}

TEST(RemoteObject, ServerNamesMustBeValidAndFree) {
    // The refused names each break one rule: empty, no dot, a leading colon as in unique names, an
    // empty element, an element that starts with a digit, a space, a slash, a leading dot. Dashes,
    // underscores and capitals are allowed.
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"com.korvane.vistrel.recorderServer", true},
        {"com.korvane.Vistrel.CaptureResponseServer", true},
        {"org.example.with-dash_and9", true},
        {"", false},
        {"single", false},
        {":1.42", false},
        {"com..double", false},
        {"com.9starts.with.digit", false},
        {"com.korvane.bad name", false},
        {"com.korvane.bad/slash", false},
        {".com.korvane", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteOperation::isValidBusName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // Here only the length is wrong: 2 + 300 makes 302 characters, and D-Bus allows 255.
    EXPECT_FALSE(
        RemoteOperation::isValidBusName(QStringLiteral("a.") + QString(300, QLatin1Char('b'))));

    RemoteObjectServer invalid(kProtocol);
    Error error;
    EXPECT_FALSE(invalid.registerName(QStringLiteral("-recorder name"), &error));
    EXPECT_EQ(error.code, IpcError::InvalidName);

    // A name another process owns is not queued for.
    PeerProcess peer({QStringLiteral("serve"), QStringLiteral("com.korvane.vistrel.test.taken")});
    ASSERT_EQ(peer.firstLine(), "ready");
    // The first peer must stay alive through the rest of the test, as it holds the name that this
    // server and the third process both ask for.
    RemoteObjectServer second(kProtocol);
    EXPECT_FALSE(second.registerName(QStringLiteral("com.korvane.vistrel.test.taken"), &error));
    EXPECT_EQ(error.code, IpcError::NameTaken);
    PeerProcess third({QStringLiteral("serve"), QStringLiteral("com.korvane.vistrel.test.taken")});
    // The peer prints the error code right after "failed", so this also checks the code seen in
    // the other process.
    EXPECT_TRUE(third.firstLine().startsWith("failed 8"));
}

// D-Bus member names allow no colons, so a trailing colon is dropped and an inner one becomes an
// underscore. That keeps `executeApplescript:error:` apart from a plain `executeApplescript:`.
TEST(RemoteObject, SelectorsMapToDistinctMembers) {
    EXPECT_EQ(RemoteOperation::memberName(QStringLiteral("captureCanceled")),
              QStringLiteral("captureCanceled"));
    EXPECT_EQ(RemoteOperation::memberName(QStringLiteral("captureFinishedShouldEdit:")),
              QStringLiteral("captureFinishedShouldEdit"));
    EXPECT_EQ(RemoteOperation::memberName(QStringLiteral("executeApplescript:error:")),
              QStringLiteral("executeApplescript_error"));
    EXPECT_EQ(RemoteOperation::interfaceName(QStringLiteral("RecorderProtocol")),
              QStringLiteral("com.korvane.vistrel.RecorderProtocol"));
}

// The committed fuzzing corpus and the inputs of past findings, replayed on every run.
TEST(WireFormat, FuzzCorpusReplaysWithoutCrashing) {
    int inputs = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        QDirIterator it(QStringLiteral(VISTREL_IPC_FUZZ_DIR "/") + QLatin1String(folder),
                        QDir::Files);
        while (it.hasNext()) {
            const QByteArray data = TestSupport::readFile(it.next());
            SCOPED_TRACE(it.fileName().toStdString());
            // Nothing is checked about the outcome, because the input only has to be handled
            // without a crash. The bytes belong to `data`, which outlives the call.
            wireFormatFuzzInput(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                static_cast<std::size_t>(data.size()));
            ++inputs;
        }
    }
    // A wrong or empty folder would give the loop nothing to do and the test would pass unnoticed,
    // so at least six inputs are required.
    EXPECT_GT(inputs, 5);
}
