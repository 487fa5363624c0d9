// The second process of the link tests: a server, a poster or an observer, chosen by the
// first argument.
//   IpcTestPeer serve <name> [--peer-pid <pid>] [--pretend-uid <uid>]
//   IpcTestPeer post <notification> <text>
//   IpcTestPeer observe <notification>
//   IpcTestPeer hostile <unique name> <interface>
//   IpcTestPeer flood <notification>
// The hostile caller speaks libdbus itself: Qt's connection stalls on messages that do not
// fit the socket at once, and these are meant to be huge.
#include "Platform/Core/PropertyList.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "TestSupport/HandBinaryPropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <dbus/dbus.h>

using namespace Platform;

namespace {

// Reports a fixed user for whichever caller is asked about, but passes the process question on to
// the real session bus. So `--pretend-uid` makes only the user check see a stranger.
class PretendUser final : public BusCredentials {
public:
    explicit PretendUser(quint32 uid) : m_uid(uid) {}
    std::optional<quint32> unixUser(const QString&) override { return m_uid; }
    std::optional<qint64> processId(const QString& name) override {
        return BusCredentials::session()->processId(name);
    }

private:
    quint32 m_uid;
};

// Writes one line per message and flushes it. Stdout is a pipe here and would be block-buffered,
// so without the flush the test would wait for "ready" until its timeout.
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QVariantMap postedUserInfo(const QString& text) {
    // Mixes text, a number, a list, raw bytes and a nested map. The data value begins with a zero
    // byte, so its length of 3 is given; read as a C string it would be empty.
    return {{QStringLiteral("text"), text},
            {QStringLiteral("number"), 42},
            {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), true}},
            {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
            {QStringLiteral("nested"), QVariantMap{{QStringLiteral("pi"), 3.25}}}};
}

int serve(const QStringList& args) {
    static RemoteObjectServer server(QStringLiteral("TestProtocol"));
    // Options come in pairs from index 3, after the program, the mode and the name. A last option
    // without its value is ignored, and an unknown one is skipped along with its value.
    for (int i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--peer-pid"))
            server.setAllowedCallerProcess(args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--pretend-uid"))
            server.setCredentials(std::make_shared<PretendUser>(args[i + 1].toUInt()));
    }
    using K = ArgumentKind;
    server.addOperation({QStringLiteral("echo:"), {K::Any}, true, false},
                        [](const QVariantList& a, Error*) { return std::optional(a[0]); });
    // The handler indexes both arguments without a check of its own. It depends on the server
    // refusing a wrong count or kind before the handler runs.
    server.addOperation({QStringLiteral("add:to:"), {K::Integer, K::Integer}, true, false},
                        [](const QVariantList& a, Error*) {
                            return std::optional(QVariant(a[0].toLongLong() + a[1].toLongLong()));
                        });
    // Sleeps on the thread that also runs the event loop, so calls that arrive meanwhile get no
    // answer until the sleep is over. The timeout tests depend on this.
    server.addOperation({QStringLiteral("hangFor:"), {K::Integer}, true, false},
                        [](const QVariantList& a, Error*) {
                            QThread::msleep(static_cast<unsigned long>(a[0].toLongLong()));
                            return std::optional(QVariant(true));
                        });
    // Returning `nullopt` is what marks a failure. The return type is spelled out because the body
    // returns nothing else for the compiler to deduce it from.
    server.addOperation({QStringLiteral("failWith:"), {K::String}, false, false},
                        [](const QVariantList& a, Error* error) -> std::optional<QVariant> {
                            fail(error, QStringLiteral("com.korvane.test"), 42, a[0].toString(),
                                 QStringLiteral("Try again."));
                            return std::nullopt;
                        });
    // The quit is queued rather than called directly, so the handler returns before the event loop
    // ends. An empty QVariant inside the optional is a success without a value, unlike `nullopt`.
    server.addOperation({QStringLiteral("quit"), {}, false, true}, [](const QVariantList&, Error*) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return std::optional(QVariant());
    });
    Error error;
    // The name is taken last, so a client that can find the server also finds its operations. On
    // failure the line carries the code before the message, and a test reads that code.
    if (!server.registerName(args.value(2), &error)) {
        say("failed " + QByteArray::number(error.code) + " " + error.message.toUtf8());
        return 3;
    }
    say("ready");
    return QCoreApplication::exec();
}

// Posts again every 50 ms until the process is killed, so a receiver that subscribes late still
// gets a copy. "ready" comes before the first post, which needs the event loop.
int post(const QStringList& args) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [args] {
        DistributedNotificationCenter::defaultCenter().post(args.value(2),
                                                            postedUserInfo(args.value(3)));
    });
    timer->start(50);
    say("ready");
    return QCoreApplication::exec();
}

int observe(const QStringList& args) {
    static ObserverToken token = DistributedNotificationCenter::defaultCenter().addObserver(
        args.value(2), [](const DistributedNotification& n) {
            // Base64 keeps the XML, which has line breaks of its own, on the single line that the
            // reader expects.
            say(PropertyList::serialize(n.userInfo, PropertyListFormat::Xml).toBase64());
            QCoreApplication::exit(0);
        });
    say("ready");
    return QCoreApplication::exec();
}

// One argument of a raw call: a D-Bus string if `isString` is set, otherwise a byte array, which
// is the type the valid case uses.
struct HostileArgument {
    bool isString = false;
    QByteArray bytes;
};

int hostile(const QStringList& args) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection belongs to this function, so it must be closed before its last
    // reference is dropped. libdbus does not allow closing a shared one.
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus) {
        say(QByteArray("no bus: ") + error.message);
        return 4;
    }
    const QByteArray destination = args.value(2).toUtf8();
    const QByteArray interface = args.value(3).toUtf8();
    const QByteArray one = PropertyList::serialize(1, PropertyListFormat::Binary);
    const QByteArray text =
        PropertyList::serialize(QStringLiteral("1"), PropertyListFormat::Binary);
    // 50,000,000 bytes fit in one D-Bus array (67,108,864 at most), and two of them fit in one
    // message (134,217,728 at most). So libdbus can send them, and it is the receiver that has to
    // refuse.
    const QByteArray fifty(50 * 1000 * 1000, 'x');
    // `name` labels the printed answer and must match a key in the test's expected map. `member`
    // is the name on the wire, so `add:to:` is called as `add_to`. The valid call comes last to
    // show that the server still answers after the others.
    struct Case {
        const char* name;
        const char* member;
        std::vector<HostileArgument> arguments;
    } cases[] = {
        {"unknown", "formatDisk", {}},
        {"string", "add_to", {{true, "1"}, {false, one}}},
        {"tooFew", "add_to", {{false, one}}},
        {"tooMany", "add_to", {{false, one}, {false, one}, {false, one}}},
        {"notPlist", "add_to", {{false, "junk"}, {false, one}}},
        {"wrongKind", "add_to", {{false, text}, {false, one}}},
        {"nilNumber", "add_to", {{false, QByteArray()}, {false, one}}},
        {"hundredMB", "echo", {{false, fifty}, {false, fifty}}},
        {"sixtyMB", "echo", {{false, QByteArray(60 * 1000 * 1000, 'y')}}},
        {"hiddenNesting", "echo", {{false, TestSupport::hiddenNestingXmlPropertyList()}}},
        {"sharedNodes", "echo", {{false, TestSupport::sharedArraysPropertyList(40)}}},
        {"valid", "add_to", {{false, one}, {false, one}}},
    };
    for (const Case& c : cases) {
        DBusMessage* call = dbus_message_new_method_call(destination.constData(), "/",
                                                         interface.constData(), c.member);
        DBusMessageIter iterator;
        dbus_message_iter_init_append(call, &iterator);
        for (const HostileArgument& argument : c.arguments) {
            if (argument.isString) {
                const char* value = argument.bytes.constData();
                // libdbus takes the address of the value, and for a string the value is itself a
                // pointer, hence the `&value`.
                dbus_message_iter_append_basic(&iterator, DBUS_TYPE_STRING, &value);
                continue;
            }
            DBusMessageIter array;
            dbus_message_iter_open_container(&iterator, DBUS_TYPE_ARRAY, "y", &array);
            const char* bytes = argument.bytes.constData();
            dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &bytes,
                                                 static_cast<int>(argument.bytes.size()));
            // The array must be closed before anything more is appended to the outer iterator.
            dbus_message_iter_close_container(&iterator, &array);
        }
        // Blocks for up to 60 seconds. An error reply comes back as a null `reply` with `error`
        // filled in, which is why the reply is tested before it is released.
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 60000, &error);
        say(QByteArray(c.name) + "=" + (dbus_error_is_set(&error) ? error.name : "ok"));
        // Runs after the name has been printed, since it frees that text. It also resets `error`,
        // which must be unset when the next call receives it.
        dbus_error_free(&error);
        if (reply)
            dbus_message_unref(reply);
        dbus_message_unref(call);
    }
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}

// Broadcasts 100 MB in one notification (one array holds at most 64 MiB, so it carries two),
// then a small one named `name`.
int flood(const QStringList& args) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    if (!bus)
        return 4;
    const QByteArray half(50 * 1000 * 1000, 'z');
    const QByteArray name = args.value(2).toUtf8();
    // The small notification follows on the same connection, so it is queued behind the huge one.
    // Its payload is an empty array.
    const std::pair<QByteArray, QList<QByteArray>> notifications[] = {
        {"huge", {half, half}},
        {name, {QByteArray()}},
    };
    for (const auto& [notification, payloads] : notifications) {
        DBusMessage* signal = dbus_message_new_signal(DistributedNotificationCenter::kPath,
                                                      DistributedNotificationCenter::kInterface,
                                                      DistributedNotificationCenter::kSignal);
        DBusMessageIter iterator;
        dbus_message_iter_init_append(signal, &iterator);
        const char* text = notification.constData();
        dbus_message_iter_append_basic(&iterator, DBUS_TYPE_STRING, &text);
        for (const QByteArray& payload : payloads) {
            DBusMessageIter array;
            dbus_message_iter_open_container(&iterator, DBUS_TYPE_ARRAY, "y", &array);
            const char* bytes = payload.constData();
            dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &bytes,
                                                 static_cast<int>(payload.size()));
            dbus_message_iter_close_container(&iterator, &array);
        }
        // Only queues the signal, and libdbus keeps its own reference, so ours can be dropped at
        // once.
        dbus_connection_send(bus, signal, nullptr);
        dbus_message_unref(signal);
    }
    // Blocks until the queue is written out; closing without it could lose most of the 100 MB.
    // "sent" therefore means handed to the bus, not received by anyone.
    dbus_connection_flush(bus);
    say("sent");
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return 0;
}

} // namespace

// The exit code tells failures apart: 2 for an unknown or absent mode, 3 for a name that could not
// be registered, 4 for no session bus. `value()` gives an empty string for an absent argument, so
// a bare start ends in 2.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("serve"))
        return serve(args);
    if (mode == QLatin1String("post"))
        return post(args);
    if (mode == QLatin1String("observe"))
        return observe(args);
    if (mode == QLatin1String("hostile"))
        return hostile(args);
    if (mode == QLatin1String("flood"))
        return flood(args);
    return 2;
}
