#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Desktop/UserNotifications.h"

#include "TestSupport/TestSupport.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A notification server of the test's own on its own connection to the test's private bus.
class FakeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString application, icon, title, body;
        QStringList actions;
        int timeout = 0;
    };
    // Written on the server's thread, read on the test's.
    mutable std::mutex mutex;
    QList<Call> calls;
    QList<quint32> closed;
    QList<quint32> closedNow() const {
        std::lock_guard lock(mutex);
        return closed;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-server");

    bool start() {
        return bus.registerObject(Platform::UserNotifications::kPath, this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(Platform::UserNotifications::kService);
    }
    ~FakeServer() override {
        bus.unregisterService(Platform::UserNotifications::kService);
        QDBusConnection::disconnectFromBus("fake-server");
    }
    void emitSignal(const char* name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(
            Platform::UserNotifications::kPath, Platform::UserNotifications::kInterface, name);
        signal.setArguments(arguments);
        bus.send(signal);
    }

public slots:
    quint32 Notify(const QString& application, quint32, const QString& icon, const QString& title,
                   const QString& body, const QStringList& actions, const QVariantMap&,
                   int timeout) {
        std::lock_guard lock(mutex);
        calls.append({application, icon, title, body, actions, timeout});
        return static_cast<quint32>(calls.size() + 40);
    }
    void CloseNotification(quint32 id) {
        std::lock_guard lock(mutex);
        closed.append(id);
    }
};

} // namespace

TEST(UserNotifications, NotifiesTheServerAndHearsTheChosenActionOnce) {
    // The server answers on a thread of its own while the main thread waits for its reply.
    QThread thread;
    FakeServer server;
    server.moveToThread(&thread);
    thread.start();
    struct Stop {
        QThread& thread;
        ~Stop() {
            thread.quit();
            thread.wait();
        }
    } stop{thread};
    ASSERT_TRUE(server.start());
    Platform::UserNotifications notifications(QString::fromLatin1(Constants::VistrelBundleName));
    QStringList chosen;
    const quint32 id = notifications.deliver({"Upload finished",
                                              "Your capture is online.",
                                              {{"default", "Open"}, {"copy", "Copy Link"}},
                                              "com.Korvane.Vistrel2019",
                                              5000},
                                             [&](const QString& key) { chosen << key; });
    ASSERT_EQ(id, 41u);
    const FakeServer::Call call = [&] {
        std::lock_guard lock(server.mutex);
        return server.calls.value(0);
    }();
    EXPECT_EQ(call.application, "Vistrel 2019");
    EXPECT_EQ(call.title, "Upload finished");
    EXPECT_EQ(call.body, "Your capture is online.");
    EXPECT_EQ(call.actions, (QStringList{"default", "Open", "copy", "Copy Link"}));
    EXPECT_EQ(call.icon, "com.Korvane.Vistrel2019");
    EXPECT_EQ(call.timeout, 5000);

    // The bus hands the client the server's signals only once it knows the server's name's
    // owner, which it may learn just after the call returned: ours is sent until it arrives.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        if (chosen.isEmpty())
            server.emitSignal("ActionInvoked", {id, QString("copy")});
        return !chosen.isEmpty();
    }));
    // Signals arrive in the order sent: once a later notification's action is heard, the ones
    // before it were heard too. Another notification's action is not ours; ours arrives once.
    QStringList marks;
    const auto heardUpTo = [&](const QString& title) {
        const quint32 mark = notifications.deliver({title, "", {{"default", "Open"}}, "", -1},
                                                   [&](const QString& key) { marks << key; });
        server.emitSignal("ActionInvoked", {mark, QString("default")});
        return TestSupport::waitUntil([&] { return marks.size() == 1; }) && (marks.clear(), true);
    };
    server.emitSignal("ActionInvoked", {quint32(7), QString("copy")});
    server.emitSignal("ActionInvoked", {id, QString("default")});
    ASSERT_TRUE(heardUpTo("First mark"));
    EXPECT_EQ(chosen, QStringList{"copy"});

    // A closed notification forgets its handler.
    const quint32 second = notifications.deliver({"Second", "", {{"default", "Open"}}, "", -1},
                                                 [&](const QString& key) { chosen << key; });
    server.emitSignal("NotificationClosed", {second, quint32(2)});
    server.emitSignal("ActionInvoked", {second, QString("default")});
    ASSERT_TRUE(heardUpTo("Second mark"));
    EXPECT_EQ(chosen, QStringList{"copy"});
    notifications.close(second);
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return server.closedNow() == QList<quint32>{second}; }));
}

TEST(UserNotifications, WithoutAServerNothingIsShownAndNothingFails) {
    TestSupport::LogCapture log;
    Platform::UserNotifications notifications(QString::fromLatin1(Constants::VistrelBundleName));
    bool called = false;
    EXPECT_EQ(notifications.deliver({"Title", "Body", {}, "", -1},
                                    [&](const QString&) { called = true; }),
              0u);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.messages().size(), 1);
}

#include "NotificationTests.moc"
