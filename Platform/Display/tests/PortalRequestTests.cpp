// Which Response signals a portal request takes, sent by a portal of the test's own on the
// test's session bus: the one answer on the path the request listens on, the path an older
// portal named in its reply, and nothing else.
#include "Platform/Display/PortalRequest.h"
#include "TestSupport/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace Platform::Display;
using namespace std::chrono_literals;

TEST(PortalRequest, TakesTheOneAnswerOnItsOwnOrItsFollowedPathAndNoOther) {
    QDBusConnection portal =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
    ASSERT_TRUE(portal.registerService(QString::fromLatin1(PortalRequest::kService)));
    const QString older = QStringLiteral("/org/freedesktop/portal/desktop/request/older/1");
    const QString someoneElses =
        QStringLiteral("/org/freedesktop/portal/desktop/request/1_9999/vistrel1");
    enum class Path { Own, Older, SomeoneElses };
    struct Case {
        const char* what;
        bool followOlder;  // the call's reply named the older portal's path
        bool beforeFollow; // answered before the call's reply came back
        QList<Path> sent;  // the Responses the portal sends, in order
        bool stopped;      // the caller gave up before they came
        bool answered;
    } cases[] = {
        {"on its own path", false, false, {Path::Own}, false, true},
        {"on its own path before the call returns", true, true, {Path::Own}, false, true},
        {"on the path an older portal chose", true, false, {Path::Older}, false, true},
        {"on its own path once it follows another", true, false, {Path::Own}, false, false},
        {"on another request's path", false, false, {Path::SomeoneElses}, false, false},
        {"after the caller stopped", false, false, {Path::Own}, true, false},
        {"a second answer", false, false, {Path::Own, Path::Own}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortalRequest request;
        QList<uint> answers;
        QObject::connect(&request, &PortalRequest::answered,
                         [&](uint response, const QVariantMap& results) {
                             EXPECT_EQ(results.value(QStringLiteral("n")).toUInt(), response);
                             answers << response;
                         });
        const QString token = request.start();
        const QString own = request.path();
        EXPECT_TRUE(own.endsWith(QLatin1Char('/') + token)) << own.toStdString();
        // Signals of one sender arrive in their order: once the witness has its answer, sent
        // last, every Response before it has been delivered.
        PortalRequest witness;
        bool witnessed = false;
        QObject::connect(&witness, &PortalRequest::answered, [&] { witnessed = true; });
        witness.start();
        const auto send = [&](const QString& path, uint response) {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QString::fromLatin1(PortalRequest::kRequestInterface),
                QStringLiteral("Response"));
            signal << response << QVariantMap{{QStringLiteral("n"), response}};
            portal.send(signal);
        };
        const auto sendAll = [&] {
            uint number = 0;
            for (Path path : c.sent)
                send(path == Path::Own     ? own
                     : path == Path::Older ? older
                                           : someoneElses,
                     number++);
            send(witness.path(), 99);
            ASSERT_TRUE(TestSupport::waitUntil([&] { return witnessed; }, 30s));
        };
        if (c.beforeFollow)
            sendAll();
        if (c.followOlder)
            request.follow(older);
        if (c.stopped)
            request.stop();
        if (!c.beforeFollow)
            sendAll();
        EXPECT_EQ(answers, c.answered ? QList<uint>{0} : QList<uint>{});
        EXPECT_EQ(request.isPending(), !c.answered && !c.stopped);
    }
    portal.unregisterService(QString::fromLatin1(PortalRequest::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
}
