// The mobile-sharing server on 127.0.0.1, driven by the phone's side of the protocol and by
// clients that break it on purpose.
#include "Libraries/KRVConnect/KRVConnectServer/FileReceiver.h"
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServer.h"
#include "Libraries/KRVConnect/tests/ConnectTestSupport.h"
#include "Platform/Core/FileFaults.h"
#include "TestSupport/HttpWireClient.h"
#include "TestSupport/MobileConnectClient.h"
#include "TestSupport/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;
using TestSupport::HttpWireClient;
using TestSupport::MobileConnectClient;

namespace {

// Each test builds one of these: a real server on the loopback address over in-memory storage, a
// delegate that records what the server reports, and a phone paired with it. send() builds the
// request through the phone and goes over a real connection; what happened is then read from the
// reply, from delegate->events and from storedFiles(). The reports reach the delegate on the main
// thread, so a test must let them arrive, through waitUntil or processEvents, before it looks at
// them.
struct ServedConnect {
    explicit ServedConnect(
        Platform::Clock* clock = nullptr, Platform::HttpServer::Options http = {},
        const std::function<void(KRVConnectServer::Environment&)>& machine = {}) {
        database = std::make_shared<KRVConnectServerDatabase>(
            storage.storage(), clock ? *clock : Platform::Clock::system());
        auto environment = ConnectTest::loopbackEnvironment(clock);
        environment.httpOptions = http;
        // Runs after the defaults and the HTTP options are in place and before the server is
        // built, so that a test can replace any part of the environment.
        if (machine)
            machine(environment);
        // Port 0 leaves the choice of a free port to the system, so the tests ask listeningPort()
        // for the real one.
        server = std::make_unique<KRVConnectServer>(0, QStringLiteral("vistrel"),
                                                    QStringLiteral("desk.vistrel2019"), database,
                                                    environment);
        delegate = std::make_shared<ConnectTest::RecordingDelegate>();
        delegate->folder = folder.file(QStringLiteral("MobileUploads"));
        Platform::Error error;
        EXPECT_TRUE(server->startWithError(&error)) << error.description().toStdString();
        server->addReceiverFactory(std::make_shared<FileReceiverFactory>(delegate));
        const auto code = server->newPairingCode();
        EXPECT_TRUE(code);
        // The phone learns of the server only through the code's text. This does not count as
        // using the code: a test that lets ten minutes pass must send a handshake first.
        const auto pairing = MobileConnectClient::pairingFromCodeText(code->qrCodeString());
        EXPECT_TRUE(pairing);
        phone = std::make_unique<MobileConnectClient>(*pairing);
    }

    // Sends one request on a new connection and answers the reply (none when the
    // connection closed without one).
    std::optional<HttpWireClient::Reply> send(const MobileConnectClient::Request& request) {
        HttpWireClient client(server->listeningPort());
        if (!client.send(phone->bytes(request)))
            return std::nullopt;
        return client.readReply();
    }

    // Hidden and system files are listed too, so that a leftover with a leading dot would also
    // count.
    QStringList storedFiles() const {
        return QDir(delegate->folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // Members are destroyed from the last to the first, so the server goes before the database,
    // the folder and the storage it works on. Keep those above it.
    ConnectTest::MemoryStorage storage;
    TestSupport::TemporaryFolder folder;
    std::shared_ptr<KRVConnectServerDatabase> database;
    std::unique_ptr<KRVConnectServer> server;
    std::shared_ptr<ConnectTest::RecordingDelegate> delegate;
    std::unique_ptr<MobileConnectClient> phone;
};

// The underscore is there because unsigned and signed are keywords of the language. Here sign is
// switched off; signed_ below leaves it at its default.
MobileConnectClient::Request unsigned_(QByteArray method, QByteArray target) {
    MobileConnectClient::Request request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.sign = false;
    return request;
}

MobileConnectClient::Request signed_(QByteArray method, QByteArray target) {
    MobileConnectClient::Request request;
    request.method = std::move(method);
    request.target = std::move(target);
    return request;
}

TEST(KRVConnectServer, AnswersEveryEndpointAsThePhoneSeesIt) {
    ServedConnect served;
    struct Delegate : KRVConnectServerDelegate {
        std::atomic<int> scanned{0};
        void qrCodeScanned() override { ++scanned; }
    } handshakes;
    // The server gets a bare pointer, and handshakes is declared after served and so destroyed
    // before it. That is why the delegate is taken away again further down, while both still live.
    served.server->setDelegate(&handshakes);
    served.server->setMaximumImageDimension(1024);

    auto reply = served.send(unsigned_("GET", "/krv/version"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(QJsonDocument::fromJson(reply->body).object(),
              QJsonDocument::fromJson(R"({"Current":1,"Minimum":1})").object());

    // The host names come from a lookup in the background: the second description has them.
    reply = served.send(signed_("GET", "/krv/v1/info"));
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    EXPECT_EQ(reply->header("content-type"), QByteArray("application/json"));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        reply = served.send(signed_("GET", "/krv/v1/info"));
        return reply && reply->body.contains("phone-side");
    }));
    const auto info = KRVConnectServerInfo::fromJSONData(reply->body);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->platform, QStringLiteral("linux"));
    EXPECT_EQ(info->supportedApplications, QSet<QString>{QStringLiteral("vistrel")});
    EXPECT_EQ(info->maximumImageDimension, 1024);
    EXPECT_EQ(info->friendlyName, QStringLiteral("desk.vistrel2019"));
    EXPECT_EQ(info->serviceID, served.database->serviceID());
    EXPECT_EQ(info->hostNames,
              (QStringList{QStringLiteral("phone-side"), QStringLiteral("testdesk")}));
    EXPECT_EQ(info->ipAddresses, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(info->port, served.server->listeningPort());
    // Exactly ten keys: a field added to the description has to be counted here as well.
    EXPECT_EQ(QJsonDocument::fromJson(reply->body).object().size(), 10);

    reply = served.send(signed_("POST", "/krv/v1/handshake"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 204);
    EXPECT_TRUE(reply->body.isEmpty());
    EXPECT_FALSE(reply->header("content-type"));
    EXPECT_EQ(handshakes.scanned, 1);
    served.server->setDelegate(nullptr);

    struct Case {
        const char* name;
        MobileConnectClient::Request request;
        int status;
    };
    auto withBody = [](MobileConnectClient::Request request) {
        request.body = "x";
        return request;
    };
    // The table fixes the order of the checks. A POST to info gets 401 unsigned and 405 signed, so
    // the signature is looked at before the method, while version needs none. The target is
    // compared whole, query string included, so /krv/v1/info?x=1 is not info: without a body it
    // gets 405, just as /etc/passwd does, and with a body 404.
    const std::vector<Case> cases{
        {"version by POST", unsigned_("POST", "/krv/version"), 405},
        {"info by POST, signed", signed_("POST", "/krv/v1/info"), 405},
        {"info by POST, unsigned", unsigned_("POST", "/krv/v1/info"), 401},
        {"handshake with a body", withBody(signed_("POST", "/krv/v1/handshake")), 400},
        {"handshake without the checks", unsigned_("POST", "/krv/v1/handshake"), 401},
        {"a query string, no body", signed_("GET", "/krv/v1/info?x=1"), 405},
        {"a query string with a body", withBody(signed_("GET", "/krv/v1/info?x=1")), 404},
        {"files by GET, signed", signed_("GET", "/krv/v1/files"), 415},
        {"another target", unsigned_("GET", "/etc/passwd"), 405},
    };
    for (const Case& c : cases) {
        reply = served.send(c.request);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_EQ(reply->header("Connection"), QByteArray("close")) << c.name;
    }
}

// A resolver that keeps one address's lookup until the test lets it go, and answers the others.
struct HangingResolver {
    std::mutex mutex;
    std::condition_variable released;
    bool letGo = false;
    QHash<QString, int> asked;

    std::optional<QString> lookup(const QString& address) {
        std::unique_lock lock(mutex);
        ++asked[address];
        if (address != QLatin1String("127.0.0.2"))
            return QStringLiteral("phone-side.example.lan");
        // The condition is tested before sleeping and after each wake-up, so a lookup that comes
        // after release() returns at once and a stray wake-up does not end the wait.
        released.wait(lock, [&] { return letGo; });
        return QStringLiteral("late-answer.example.lan");
    }
    int times(const char* address) {
        std::lock_guard lock(mutex);
        return asked.value(QLatin1String(address));
    }
    void release() {
        std::lock_guard lock(mutex);
        letGo = true;
        released.notify_all();
    }
};

// Two addresses are looked up and one lookup hangs until the test releases it. The description
// must go on with the names it has, pairing must not wait, and the lookup still running must not
// be started a second time.
TEST(KRVConnectServer,
     AReverseLookupThatNeverAnswersCostsTheDescriptionOnlyItsOwnNameAndThePairingNothing) {
    Platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    // The lambda below holds its own reference, so a lookup that is still running keeps the
    // resolver alive.
    auto resolver = std::make_shared<HangingResolver>();
    ServedConnect served(&clock, {}, [&](KRVConnectServer::Environment& machine) {
        machine.allAddresses = [] {
            return QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")};
        };
        machine.reverseLookup = [resolver](const QString& address) {
            return resolver->lookup(address);
        };
    });
    const auto info = [&] {
        auto request = signed_("GET", "/krv/v1/info");
        // The server goes by the manual clock, so the request must carry that time too; real time
        // would fall out of the accepted range as the test moves the clock.
        request.timestamp = clock.now().toSecsSinceEpoch();
        const auto reply = served.send(request);
        const auto read = reply && reply->status == 200
                              ? KRVConnectServerInfo::fromJSONData(reply->body)
                              : std::nullopt;
        return read ? read->hostNames : QStringList{QStringLiteral("no description")};
    };
    // The resolver answers phone-side.example.lan, and only the part before the first dot is
    // announced. testdesk comes from the test environment, not from the resolver.
    const QStringList answered{QStringLiteral("phone-side"), QStringLiteral("testdesk")};
    // The answering address's name comes although the other's lookup never ends.
    QStringList names;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (names = info()) == answered; }))
        << names.join(u',').toStdString();
    // Pairing goes on meanwhile.
    auto handshake = signed_("POST", "/krv/v1/handshake");
    // This also marks the code as used. Without it the code would end after ten minutes, which the
    // last loop may reach in its steps of 61 seconds.
    handshake.timestamp = clock.now().toSecsSinceEpoch();
    EXPECT_EQ(served.send(handshake).value_or(HttpWireClient::Reply{}).status, 204);

    // A minute on, the names are asked again, but not the lookup still running.
    clock.advance(61s);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        info();
        return resolver->times("127.0.0.1") >= 2;
    }));
    EXPECT_EQ(resolver->times("127.0.0.2"), 1);
    EXPECT_EQ(info(), answered);

    // Its answer, when it comes at last, is in a later description.
    resolver->release();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        clock.advance(61s);
        return (names = info()).contains(QStringLiteral("late-answer"));
    })) << names.join(u',').toStdString();
    // The looked-up names follow the order of the addresses, not of the answers, and testdesk
    // stays last.
    EXPECT_EQ(names, (QStringList{QStringLiteral("phone-side"), QStringLiteral("late-answer"),
                                  QStringLiteral("testdesk")}));
}

// Each case breaks one thing in a request that would otherwise pass. The phone gets the same bare
// 401 whatever the reason; the reason stands in the log, as one line for the cause and one for the
// stage that failed.
TEST(KRVConnectServer, RefusesEveryRequestThatFailsItsChecksAndLogsWhy) {
    // Each case lets a minute pass, so that the address is never shut out for its failures.
    Platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    ServedConnect served(&clock);
    // A used code: the minutes passing do not expire it.
    auto handshake = signed_("POST", "/krv/v1/handshake");
    handshake.timestamp = clock.now().toSecsSinceEpoch();
    ASSERT_EQ(served.send(handshake).value_or(HttpWireClient::Reply{}).status, 204);
    const auto base = signed_("GET", "/krv/v1/info");
    auto with = [&](auto change) {
        auto request = base;
        change(request);
        return request;
    };
    const QByteArray id = served.phone->pairing().identifier;
    struct Case {
        const char* name;
        MobileConnectClient::Request request;
        QString line;
        QString failure;
        qint64 timestampOffset = 0;
    };
    const QString qr = QStringLiteral("WARNING: failed qr code check");
    const QString auth = QStringLiteral("WARNING: failed authentication");
    // The unknown identifier shows that a control byte is logged as a question mark. The broken
    // authorization headers carry 128 digits, the right length for a SHA-512 in hexadecimal, so it
    // is their shape that fails, and a doubled space counts as a wrong shape. 301 seconds, one
    // more than five minutes, is too far off in either direction.
    const std::vector<Case> cases{
        {"no identifier", unsigned_("GET", "/krv/v1/info"),
         QStringLiteral("WARNING: request has no qrCodeID"), qr},
        {"identifier in another case", with([&](auto& r) { r.identifier = id.toLower(); }),
         QStringLiteral("WARNING: request has invalid qrCodeID '%1'")
             .arg(QString::fromLatin1(id.toLower())),
         qr},
        {"unknown identifier", with([](auto& r) { r.identifier = "NOT-A-CODE\x01"; }),
         QStringLiteral("WARNING: request has invalid qrCodeID 'NOT-A-CODE?'"), qr},
        {"two spaces",
         with([](auto& r) { r.authorization = "ConnectAuth  " + QByteArray(128, 'a'); }),
         QStringLiteral("WARNING: request has invalid authorization components"), auth},
        {"a third part",
         with([](auto& r) { r.authorization = "ConnectAuth " + QByteArray(128, 'a') + " more"; }),
         QStringLiteral("WARNING: request has invalid authorization components"), auth},
        {"another scheme", with([](auto& r) { r.authorization = "Basic " + QByteArray(128, 'a'); }),
         QStringLiteral("WARNING: request does not have ConnectAuth set"), auth},
        {"wrong secret", with([](auto& r) { r.secret = QByteArray(32, 'w'); }),
         QStringLiteral("WARNING: request has invalid hash"), auth},
        {"stale timestamp", base,
         QStringLiteral("WARNING: request has invalid authorization or timestamp"), auth, -301},
        {"future timestamp", base,
         QStringLiteral("WARNING: request has invalid authorization or timestamp"), auth, 301},
        {"short nonce", with([](auto& r) { r.nonce = "abc"; }),
         QStringLiteral("WARNING: request has invalid authorization or timestamp"), auth},
    };
    for (const Case& c : cases) {
        clock.advance(61s);
        auto request = c.request;
        // Stamped after the clock has moved. A time set when the table was built would be 305
        // seconds old by the fifth case, and the request would be refused for its age instead of
        // the reason under test.
        request.timestamp = clock.now().toSecsSinceEpoch() + c.timestampOffset;
        TestSupport::LogCapture log;
        const auto reply = served.send(request);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, 401) << c.name;
        EXPECT_EQ(reply->reason, "Unauthorized") << c.name;
        EXPECT_EQ(reply->header("Connection"), QByteArray("close")) << c.name;
        EXPECT_EQ(reply->header("Content-Length"), QByteArray("0")) << c.name;
        EXPECT_TRUE(log.contains(c.line))
            << c.name << ": " << log.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(log.contains(c.failure)) << c.name;
        // The log may name an identifier but not the secret, looked for here in its base64 form.
        for (const QString& message : log.messages())
            EXPECT_FALSE(
                message.contains(QString::fromLatin1(served.phone->pairing().secret.toBase64())))
                << c.name;
    }

    // Upper-case hexadecimal is the same signature; a nonce counts once.
    auto upper = base;
    upper.timestamp = clock.now().toSecsSinceEpoch();
    upper.upperCaseSignature = true;
    // Fixing the nonce makes both sends of upper carry the same one. Signature and time are good
    // both times, so it is the repeated nonce that turns the second 200 into a 401.
    upper.nonce = MobileConnectClient::freshNonce();
    auto reply = served.send(upper);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    {
        TestSupport::LogCapture log;
        reply = served.send(upper);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 401) << "a replayed request";
        EXPECT_TRUE(log.contains(
            QStringLiteral("WARNING: request has invalid authorization or timestamp")));
    }
    // A forgotten pairing no longer opens anything.
    served.server->clearRegisteredQRCodes();
    // Signed rightly and with the current time, so that the missing pairing is the one thing left
    // to refuse it for.
    auto fresh = base;
    fresh.timestamp = clock.now().toSecsSinceEpoch();
    reply = served.send(fresh);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401);
}

TEST(KRVConnectServer, CodesExpireAndAnAddressThatKeepsFailingIsShutOutForAMinute) {
    Platform::ManualClock clock(QDateTime::currentDateTimeUtc());
    ServedConnect served(&clock);
    // The phone's clock goes with ours.
    auto at = [&](MobileConnectClient::Request request) {
        request.timestamp = clock.now().toSecsSinceEpoch();
        return request;
    };
    // The fixture's code has had no handshake, so exactly ten minutes are enough to end it.
    clock.advance(10min);
    auto reply = served.send(at(signed_("GET", "/krv/v1/info")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401) << "a code no phone used within ten minutes";

    const auto code = served.server->newPairingCode();
    ASSERT_TRUE(code);
    served.phone = std::make_unique<MobileConnectClient>(
        *MobileConnectClient::pairingFromCodeText(code->qrCodeString()));
    reply = served.send(at(signed_("POST", "/krv/v1/handshake")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 204);
    clock.advance(60min);
    reply = served.send(at(signed_("GET", "/krv/v1/info")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << "a used code pairs the phone for good";

    // Each of these failures is still answered with 401, the last one included. After it the
    // address is shut out: the next request is signed rightly and yet gets no reply at all, so
    // send() returns nullopt.
    for (int i = 0; i < ConnectAuthenticator::kMaxFailuresPerMinute; ++i) {
        auto wrong = at(signed_("GET", "/krv/v1/info"));
        wrong.secret = QByteArray(32, 'x');
        reply = served.send(wrong);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 401);
    }
    EXPECT_FALSE(served.send(at(signed_("GET", "/krv/v1/info"))))
        << "refused before a byte is read";
    clock.advance(61s);
    reply = served.send(at(signed_("GET", "/krv/v1/info")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

TEST(KRVConnectServer, StoresAnUploadInAPrivateFileAndReportsItInOrderOnTheMainThread) {
    ServedConnect served;
    const QByteArray contents(200 * 1000, 'j');
    auto reply = served.send(served.phone->upload("my photo.JPG", contents));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "200 OK");
    // The reply can be here before the reports are, since those are handed over on the main
    // thread.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); }));
    EXPECT_EQ(served.delegate->kinds(), (QStringList{"will", "progress", "did"}));
    for (const auto& event : served.delegate->events)
        EXPECT_TRUE(event.onMainThread) << event.kind.toStdString();
    const auto& done = served.delegate->events.back();
    EXPECT_EQ(done.file.displayName, QStringLiteral("myphoto.JPG"));
    // The event before the last is the final progress report, which must have reached exactly 1.0
    // before did is told.
    EXPECT_EQ(served.delegate->events[served.delegate->events.size() - 2].fraction, 1.0);
    EXPECT_EQ(QFileInfo(done.file.path).absolutePath(), served.delegate->folder);
    EXPECT_TRUE(done.file.path.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(TestSupport::readFile(done.file.path), contents);
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(QFile::encodeName(done.file.path).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(served.delegate->folder).constData(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may read and write
    // the file and use the folder, and no other account may do either.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    // The same name again is another file; the first stays as it was.
    reply = served.send(served.phone->upload("my photo.JPG", "second"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return served.storedFiles().size() == 2; }));
    EXPECT_EQ(TestSupport::readFile(done.file.path), contents);
}

// A movie-sized upload is written and handed to the disk in several stretches before its end;
// the stored file must still be every byte sent, in order.
TEST(KRVConnectServer, AnUploadOfManyMegabytesIsStoredByteForByte) {
    ServedConnect served;
    QByteArray contents(21 * 1000 * 1000 + 7, '\0');
    // Each byte follows from its position: the product gives 0 at 0 and 0xef at 1, and i >> 11
    // shifts the pattern every 2048 bytes, so byte 2048 is 1 and not 0. A lost byte or two
    // neighbouring stretches swapped therefore show in the comparison.
    for (qsizetype i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>((i * 7919) ^ (i >> 11));
    const auto reply = served.send(served.phone->upload("long.mov", contents));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); }));
    EXPECT_EQ(served.delegate->events.back().kind, QStringLiteral("did"));
    // EXPECT_TRUE on the comparison, because EXPECT_EQ would print both values of 21 MB on a
    // mismatch.
    EXPECT_TRUE(TestSupport::readFile(served.delegate->events.back().file.path) == contents);
}

TEST(KRVConnectServer, RefusesBadUploadsAndLeavesNothingBehind) {
    ServedConnect served;
    auto upload = [&](QByteArray name, QByteArray body = "data") {
        return served.phone->upload(name, body);
    };
    auto with = [&](MobileConnectClient::Request request, auto change) {
        change(request);
        return request;
    };
    struct Case {
        const char* name;
        MobileConnectClient::Request request;
        int status;
        // Tells whether the upload got far enough for the delegate to hear of it. Requests refused
        // for what their headers say leave no event; those refused once their body is in end with
        // an error event.
        bool reportsError;
    };
    // %2e%2e%2f decodes to ../ and leaves no name, which is answered like a missing extension. 296
    // letters and .jpg make the 300 bytes. In the case of the short length, ten bytes are sent but
    // a length of 5 ends the body after 01234.
    const std::vector<Case> cases{
        {"quoted name", upload("\"photo.jpg\""), 415, false},
        {"heic", upload("photo.heic"), 415, false},
        {"no extension", upload("photo"), 415, false},
        {"%2e%2e%2f only", upload("%2e%2e%2f"), 415, false},
        {"a NUL", upload("a%00.jpg"), 400, false},
        {"a leading dot", upload(".photo.jpg"), 400, false},
        {"300 bytes", upload(QByteArray(296, 'n') + ".jpg"), 400, false},
        {"parameterised type",
         with(upload("p.jpg"), [](auto& r) { r.contentType = "application/octet-stream; x=1"; }),
         400, false},
        {"empty body", upload("p.jpg", ""), 400, false},
        {"chunked",
         with(upload("p.jpg"),
              [](auto& r) {
                  r.extraHeaders = {{"Transfer-Encoding", "chunked"}};
              }),
         411, false},
        {"over 2 GiB",
         with(upload("p.jpg"),
              [](auto& r) {
                  // 3 * 2^30 bytes, 1 GiB over the limit. The body is left out, so the refusal has
                  // to come from the announced length alone.
                  r.contentLength = 3ull << 30;
                  r.body.clear();
              }),
         413, false},
        {"no digest",
         with(upload("p.jpg"), [](auto& r) { r.contentDigest = std::optional<QByteArray>(); }), 400,
         false},
        {"digest of other bytes",
         with(upload("p.jpg"),
              [](auto& r) { r.contentDigest = std::optional<QByteArray>(QByteArray(64, '0')); }),
         400, true},
        // Large enough to be hashed beside the file's writing.
        {"digest of other bytes, 6 MB",
         with(upload("p.mov", QByteArray(6 * 1000 * 1000, 'm')),
              [](auto& r) { r.contentDigest = std::optional<QByteArray>(QByteArray(64, '0')); }),
         400, true},
        {"digest of the bytes but the last, 6 MB",
         with(upload("p.mov", QByteArray(6 * 1000 * 1000, 'm')),
              [](auto& r) {
                  // This digest would match if the hashing lost the end of the body, a mistake
                  // that the case above, with its digest of zeros, would not show.
                  QByteArray most(6 * 1000 * 1000 - 1, 'm');
                  r.contentDigest = std::optional<QByteArray>(
                      QCryptographicHash::hash(most, QCryptographicHash::Sha256).toHex());
              }),
         400, true},
        {"length shorter than the body",
         with(upload("p.jpg", "0123456789"), [](auto& r) { r.contentLength = 5; }), 400, true},
        {"unsigned", with(upload("p.jpg"), [](auto& r) { r.sign = false; }), 401, false},
    };
    for (const Case& c : cases) {
        // Emptied first, since the events of the case before would otherwise satisfy ended().
        served.delegate->events.clear();
        const auto reply = served.send(c.request);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.reportsError) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); })) << c.name;
            EXPECT_EQ(served.delegate->events.back().kind, QStringLiteral("error")) << c.name;
        } else {
            // Gives an event that was queued by mistake the chance to arrive; without this the
            // list could be empty merely because nothing had been delivered yet.
            QCoreApplication::processEvents();
            EXPECT_TRUE(served.delegate->events.empty()) << c.name;
        }
        EXPECT_TRUE(served.storedFiles().isEmpty())
            << c.name << ": " << served.storedFiles().join(u' ').toStdString();
    }
    // A path in the name never leaves the folder.
    const auto reply = served.send(upload("..%2f..%2fescape.png"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); }));
    EXPECT_EQ(served.delegate->events.back().file.displayName, QStringLiteral("escape.png"));
    EXPECT_EQ(served.storedFiles().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(served.folder.file(QStringLiteral("escape.png"))));
}

TEST(KRVConnectServer, ADiskThatCannotTakeTheFileGetsTheErrorAnswerNotSuccess) {
    ServedConnect served;
    Platform::ScopedFileFaults faults;
    struct Case {
        const char* name;
        // A function, so that the fault is set when its case runs and not when the table is built,
        // where all of them would pile up.
        std::function<void()> fault;
        int status;
        bool reports;
        qsizetype bytes = 100 * 1000;
    };
    const QString folder = served.delegate->folder;
    // 50 MB free is far more than the 100,000 bytes sent and is still refused, so the server wants
    // room to spare beyond the file; no event is expected for that. Lack of space gives 507 in
    // both cases, other failures 500. The extra 1 in the last case limits the fault to one sync.
    const std::vector<Case> cases{
        {"too little free space",
         [&] { Platform::FileFaults::setAvailableSpace(folder, 50 * 1000 * 1000); }, 507, false},
        {"full while writing",
         [&] { Platform::FileFaults::inject(Platform::FileOperation::Write, ENOSPC, folder); }, 507,
         true},
        {"the file cannot be made",
         [&] { Platform::FileFaults::inject(Platform::FileOperation::Create, EACCES, folder); },
         500, true},
        {"the disk cannot keep it",
         [&] { Platform::FileFaults::inject(Platform::FileOperation::Sync, EIO, folder); }, 500,
         true},
        // Long enough for the file to be made durable in steps before its end: a step that
        // failed must fail the upload even though the closing flush succeeds.
        {"the disk could not keep an early part",
         [&] { Platform::FileFaults::inject(Platform::FileOperation::Sync, EIO, folder, 1); }, 500,
         true, 80 * 1000 * 1000},
    };
    for (const Case& c : cases) {
        Platform::FileFaults::clear();
        c.fault();
        served.delegate->events.clear();
        const auto reply = served.send(served.phone->upload("p.png", QByteArray(c.bytes, 'p')));
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.reports) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); })) << c.name;
            EXPECT_EQ(served.delegate->events.back().kind, QStringLiteral("error")) << c.name;
            for (const auto& event : served.delegate->events)
                EXPECT_NE(event.kind, QStringLiteral("did")) << c.name;
        }
        EXPECT_TRUE(served.storedFiles().isEmpty()) << c.name;
    }
}

TEST(KRVConnectServer, AnUploadCutShortIsDeletedAndReportedForWhatEndedIt) {
    Platform::HttpServer::Options http;
    // Short, so that the silent phone is given up well within the ten seconds waited below.
    http.idleTimeoutSeconds = 1;
    ServedConnect served(nullptr, http);
    auto start = [&](HttpWireClient& client) {
        auto request = served.phone->upload("cut.mov", QByteArray(1000, 'm'));
        // Announces 100,000 bytes and sends 1,000, so the server is still waiting for 99,000 when
        // the case cuts the upload.
        request.contentLength = 100000;
        ASSERT_TRUE(client.send(served.phone->bytes(request)));
        // The upload must be under way and its file must exist before the cut; otherwise the empty
        // folder at the end would prove nothing.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !served.delegate->events.empty(); }));
        ASSERT_EQ(served.storedFiles().size(), 1);
    };
    struct Case {
        const char* name;
        std::function<void(HttpWireClient&)> cut;
        QString kind;
        QString errorDomain;
    };
    // The reason is read from error.domain. Stopping the server counts as a cancel and not as an
    // error, so its domain is empty. That case has to stay last, since each case connects to the
    // server anew.
    const std::vector<Case> cases{
        {"the phone disconnects", [](HttpWireClient& client) { client.close(); },
         QStringLiteral("error"), QStringLiteral("Connection unexpectedly closed")},
        {"the phone stops sending", [](HttpWireClient&) {}, QStringLiteral("error"),
         QStringLiteral("Connection timed out")},
        {"the server is stopped",
         [&](HttpWireClient&) { served.server->stopListeningForConnections(); },
         QStringLiteral("cancel"), QString()},
    };
    for (const Case& c : cases) {
        served.delegate->events.clear();
        HttpWireClient client(served.server->listeningPort());
        start(client);
        c.cut(client);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return served.delegate->ended(); }, 10s))
            << c.name;
        EXPECT_EQ(served.delegate->events.back().kind, c.kind) << c.name;
        EXPECT_EQ(served.delegate->events.back().error.domain, c.errorDomain) << c.name;
        EXPECT_TRUE(served.storedFiles().isEmpty()) << c.name;
    }
}

} // namespace
