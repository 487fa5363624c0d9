/*
 * Serves one object on the session bus by turning incoming D-Bus calls into calls of registered
 * handlers. The public class keeps the bus name and the connection, while the nested virtual
 * object keeps the operations, the caller limits and a table of callers already looked up. A call
 * enters at handleMessage and goes through dispatch, which checks the caller, the operation and
 * the arguments before the handler runs; the outcome goes back as a reply if the sender wants one.
 * Operations and limits belong before registerName, because a call that arrives earlier is judged
 * without them.
 */
#include "Platform/Ipc/RemoteObjectServer.h"

#include "Platform/Core/Log.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/IpcError.h"
#include "Platform/Ipc/WireFormat.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include <atomic>

#include <unistd.h>

namespace Platform {

namespace {

constexpr const char* kObjectPath = "/";
// Unique names are never reused on one bus, so remembered answers stay true; the bound
// only keeps a caller that reconnects endlessly from growing the table.
constexpr int kMaxRememberedCallers = 256;

// Bounds each blocking wait for the bus daemon while a name is requested or released, so either
// step holds up its thread for about 2 s at most.
constexpr int kDaemonTimeoutMs = 2000;
constexpr quint32 kDoNotQueue = 4;   // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr quint32 kPrimaryOwner = 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER

// Only builds the message, addressed to the bus daemon itself; the caller adds the arguments and
// sends it.
QDBusMessage daemonCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

struct Entry {
    RemoteOperation operation;
    RemoteObjectServer::Handler handler;
};

// What is known of one sender. A field stays empty when the look-up gave no answer or when no
// limit needed it, and the checks treat an empty field as a mismatch.
struct CallerIdentity {
    std::optional<quint32> uid;
    std::optional<qint64> pid;
    QString executable;
};

// The program a process runs; empty when it is gone or unreadable.
QString executableOfProcess(qint64 pid) {
    // canonicalFilePath follows the /proc link to the real program file, which is why the allowed
    // paths are stored in canonical form too.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

} // namespace

class RemoteObjectServer::Object final : public QDBusVirtualObject {
public:
    explicit Object(const QString& protocol)
        : m_interface(RemoteOperation::interfaceName(protocol)),
          m_credentials(BusCredentials::session()) {}

    QString interface() const { return m_interface; }

    // Keyed by the D-Bus member name, since that is what an incoming message carries. Adding an
    // operation whose member name is already present replaces the earlier one.
    void add(const RemoteOperation& operation, Handler handler) {
        m_operations.insert(RemoteOperation::memberName(operation.selector),
                            Entry{operation, std::move(handler)});
    }
    void setAllowedProcess(qint64 pid) { m_allowedProcess = pid; }
    // Stores the canonical path, so a symbolic link given here still matches the resolved path of
    // the caller. An empty m_allowedExecutable means that no program limit applies to the server
    // as a whole.
    void setAllowedExecutable(const QString& executable) {
        m_allowedExecutable = QFileInfo(executable).canonicalFilePath();
        if (m_allowedExecutable.isEmpty())
            m_allowedExecutable = executable; // a program not there: nobody matches
        // Callers remembered before this limit may have been stored without a process id or
        // program, as neither was needed then. Forgetting them forces a new look-up; otherwise
        // they would be refused for an empty program.
        m_callers.clear();
    }
    void setAllowedExecutables(const QString& selector, const QStringList& executables) {
        QStringList canonical;
        for (const QString& path : executables) {
            // canonicalFilePath drops a trailing slash, so it is put back: dispatch reads that
            // slash as "any program under this folder". Without it the folder path would be
            // compared as if it were a program and match nobody.
            const QString found = QFileInfo(path).canonicalFilePath();
            // A program not there: nobody matches.
            canonical << (found.isEmpty() ? path
                                          : found + (path.endsWith(QLatin1Char('/')) ? "/" : ""));
        }
        // Replaces an earlier list for the same operation. An empty list still counts as a limit
        // and refuses every caller, because no entry in it can match.
        m_operationExecutables.insert(RemoteOperation::memberName(selector), canonical);
        m_callers.clear();
    }
    void setCredentials(std::shared_ptr<BusCredentials> credentials) {
        // Null goes back to the session bus's own answers, so m_credentials is not left null by
        // this call. The remembered identities came from the previous source and are dropped with
        // it.
        m_credentials = credentials ? std::move(credentials) : BusCredentials::session();
        m_callers.clear();
    }

    // Describes the interface from the operation table, so it follows whatever add has stored.
    // Each argument and result is declared as "ay", whatever its kind, because values travel as
    // encoded byte arrays. An operation with two arguments lists a0 and a1.
    QString introspect(const QString& path) const override {
        if (path != QLatin1String(kObjectPath))
            return {};
        QString xml = QStringLiteral("<interface name=\"%1\">\n").arg(m_interface);
        for (auto it = m_operations.cbegin(); it != m_operations.cend(); ++it) {
            xml += QStringLiteral("  <method name=\"%1\">\n").arg(it.key());
            for (int i = 0; i < it->operation.arguments.size(); ++i)
                xml +=
                    QStringLiteral("    <arg name=\"a%1\" type=\"ay\" direction=\"in\"/>\n").arg(i);
            if (it->operation.returnsValue)
                xml += QStringLiteral("    <arg name=\"result\" type=\"ay\" direction=\"out\"/>\n");
            if (it->operation.oneway)
                xml +=
                    QStringLiteral("    <annotation name=\"org.freedesktop.DBus.Method.NoReply\" "
                                   "value=\"true\"/>\n");
            xml += QStringLiteral("  </method>\n");
        }
        xml += QStringLiteral("</interface>\n");
        return xml;
    }

    // Returning false leaves the message to Qt, while true means it has been dealt with here, even
    // when the call was refused or failed.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString interfaceName = message.interface();
        auto entry = m_operations.constFind(message.member());
        // D-Bus lets a caller omit the interface. Without one, the member must be a known
        // operation for the call to be ours. With our interface named, an unknown member is still
        // taken, so entry may be the end iterator here and dispatch has to test it before use.
        if (interfaceName.isEmpty() ? entry == m_operations.cend() : interfaceName != m_interface)
            return false; // introspection and the other standard interfaces
        try {
            Error error;
            std::optional<QByteArray> result = dispatch(message, entry, &error);
            // The flag in the message decides, not the operation's oneway setting. The operation
            // runs either way; when no reply is wanted, a refusal or failure is not reported to
            // the sender.
            if (message.isReplyRequired()) {
                // A present result means success even if its bytes are empty, as for an operation
                // that returns nothing. Only an absent one becomes an error reply.
                if (result)
                    connection.send(entry->operation.returnsValue
                                        ? message.createReply(QVariantList{*result})
                                        : message.createReply());
                else
                    connection.send(WireFormat::errorReply(message, error));
            }
        } catch (const std::exception& exception) {
            // The exception's text goes to the log alone; the caller gets a general message.
            log(QStringLiteral("Remote call %@ failed: %@"), message.member(),
                QString::fromLocal8Bit(exception.what()));
            if (message.isReplyRequired())
                connection.send(WireFormat::errorReply(
                    message, IpcError::make(IpcError::OperationFailed,
                                            QStringLiteral("The operation failed."))));
        }
        return true;
    }

private:
    // Returns the encoded result, an empty byte array for an operation without one, or nothing
    // with the error set. The order of the checks matters: each step relies on those before it.
    std::optional<QByteArray> dispatch(const QDBusMessage& message,
                                       QHash<QString, Entry>::const_iterator entry, Error* error) {
        // Comes before the look-up result is used, so a refused caller gets the same answer
        // whether or not the operation exists. It also fills the m_callers entry that the program
        // check below reads.
        if (!callerAllowed(message.service())) {
            fail(error, IpcError::make(IpcError::AccessDenied,
                                       QStringLiteral("The caller may not use this server.")));
            return std::nullopt;
        }
        if (entry == m_operations.cend()) {
            fail(error, IpcError::make(IpcError::UnknownOperation,
                                       QStringLiteral("No operation %1.").arg(message.member())));
            return std::nullopt;
        }
        // Applies only to operations with a list of their own; the others go straight on. A caller
        // whose program could not be found matches nothing. With "/opt/tools/" allowed,
        // "/opt/tools/bin/edit" passes, but "/opt/tools-old/edit" does not, because the slash is
        // part of the prefix.
        if (const auto only = m_operationExecutables.constFind(message.member());
            only != m_operationExecutables.cend() &&
            !std::any_of(only->cbegin(), only->cend(), [&](const QString& allowed) {
                const QString caller = m_callers.value(message.service()).executable;
                return !caller.isEmpty() &&
                       (allowed.endsWith(QLatin1Char('/')) ? caller.startsWith(allowed)
                                                           : caller == allowed);
            })) {
            log(QStringLiteral("Refused %@ from %@: not the expected program"), message.member(),
                message.service());
            fail(error, IpcError::make(IpcError::AccessDenied,
                                       QStringLiteral("The caller may not use this operation.")));
            return std::nullopt;
        }
        const RemoteOperation& operation = entry->operation;
        // The size is checked before anything is read.
        const QList<QVariant> raw = message.arguments();
        qint64 total = 0;
        for (const QVariant& argument : raw) {
            // The exact type is required because toByteArray would also convert other types, such
            // as a string, and let them through as if they were encoded values.
            if (argument.metaType() != QMetaType::fromType<QByteArray>()) {
                fail(error, IpcError::make(IpcError::InvalidArguments,
                                           QStringLiteral("Arguments must be property lists.")));
                return std::nullopt;
            }
            total += argument.toByteArray().size();
        }
        // The limit is on the sum, not on each argument, and a total exactly at the limit passes.
        if (total > RemoteOperation::kMaxArgumentBytes) {
            fail(error,
                 IpcError::make(
                     IpcError::TooLarge,
                     QStringLiteral("The arguments of %1 are too large.").arg(operation.selector)));
            return std::nullopt;
        }
        // The loop below indexes the declared kinds by argument position, so the counts must be
        // equal before it starts.
        if (raw.size() != operation.arguments.size()) {
            fail(error, IpcError::make(IpcError::InvalidArguments,
                                       QStringLiteral("%1 takes %2 arguments, not %3.")
                                           .arg(operation.selector)
                                           .arg(operation.arguments.size())
                                           .arg(raw.size())));
            return std::nullopt;
        }
        QVariantList arguments;
        for (int i = 0; i < raw.size(); ++i) {
            std::optional<QVariant> value = WireFormat::decode(raw.at(i).toByteArray(), error);
            if (!value)
                return std::nullopt;
            // The declared kind can be checked only after decoding, since the raw form of every
            // argument is the same byte array. The message counts from one: index 0 is reported as
            // argument 1.
            if (!RemoteOperation::acceptsValue(operation.arguments.at(i), *value)) {
                fail(error, IpcError::make(IpcError::InvalidArguments,
                                           QStringLiteral("Argument %1 of %2 has the wrong kind.")
                                               .arg(i + 1)
                                               .arg(operation.selector)));
                return std::nullopt;
            }
            arguments << *value;
        }
        Error handlerError;
        // The handler sees only arguments of the right number and kinds. Nothing returned means
        // failure, whereas an invalid QVariant is a successful nil.
        const std::optional<QVariant> value = entry->handler(arguments, &handlerError);
        if (!value) {
            // A handler may fail without giving a reason; the caller still gets a filled-in error.
            if (handlerError.isNull())
                handlerError = IpcError::make(IpcError::OperationFailed,
                                              QStringLiteral("The operation failed."));
            *error = handlerError;
            return std::nullopt;
        }
        // Whatever value the handler gave is dropped here. The empty array only marks success, and
        // handleMessage then sends a reply without arguments.
        if (!operation.returnsValue)
            return QByteArray();
        std::optional<QByteArray> encoded = WireFormat::encode(*value, error);
        // The result is held to the same limit as the arguments. A failed encoding skips this test
        // and is returned as it is, with the error that encode was handed.
        if (encoded && encoded->size() > RemoteOperation::kMaxArgumentBytes) {
            fail(error,
                 IpcError::make(
                     IpcError::TooLarge,
                     QStringLiteral("The result of %1 is too large.").arg(operation.selector)));
            return std::nullopt;
        }
        return encoded;
    }

    // Judges a sender by its unique bus name, looking it up on its first call and using the
    // remembered identity afterwards. The limits themselves are compared on every call.
    bool callerAllowed(const QString& sender) {
        if (sender.isEmpty())
            return false;
        auto known = m_callers.constFind(sender);
        if (known == m_callers.cend()) {
            // The whole table is emptied rather than one entry: with 256 callers remembered, the
            // next new one clears them and is stored alone. Earlier callers are simply looked up
            // again when they next call.
            if (m_callers.size() >= kMaxRememberedCallers)
                m_callers.clear();
            CallerIdentity identity;
            identity.uid = m_credentials->unixUser(sender);
            const bool byProgram =
                !m_allowedExecutable.isEmpty() || !m_operationExecutables.isEmpty();
            // The process id and program are asked for only when some limit needs them, which
            // spares the extra look-ups on a server open to all of the user's processes.
            if (m_allowedProcess || byProgram)
                identity.pid = m_credentials->processId(sender);
            if (byProgram && identity.pid)
                identity.executable = executableOfProcess(*identity.pid);
            known = m_callers.insert(sender, identity);
        }
        // An unknown user is refused like a different one. This check applies whatever other
        // limits are set.
        if (!known->uid || *known->uid != static_cast<quint32>(::getuid())) {
            log(QStringLiteral("Refused a call from %@: another user"), sender);
            return false;
        }
        // Both sides are optionals, so a caller whose process id is unknown never equals the
        // expected one and is refused.
        if (m_allowedProcess && known->pid != m_allowedProcess) {
            log(QStringLiteral("Refused a call from %@: not the expected process"), sender);
            return false;
        }
        if (!m_allowedExecutable.isEmpty() && known->executable != m_allowedExecutable) {
            log(QStringLiteral("Refused a call from %@: not the expected program"), sender);
            return false;
        }
        return true;
    }

    QString m_interface;
    QHash<QString, Entry> m_operations;
    std::optional<qint64> m_allowedProcess;
    QString m_allowedExecutable;
    QHash<QString, QStringList> m_operationExecutables; // member -> the programs that may call
    std::shared_ptr<BusCredentials> m_credentials;
    QHash<QString, CallerIdentity> m_callers;
};

RemoteObjectServer::RemoteObjectServer(const QString& protocol)
    : m_object(std::make_unique<Object>(protocol)) {}

// The bus does not own the exported object, so it has to be unregistered before m_object is
// destroyed. The destructor body runs ahead of the members' destruction, which gives that order.
RemoteObjectServer::~RemoteObjectServer() {
    unregister();
}

void RemoteObjectServer::addOperation(const RemoteOperation& operation, Handler handler) {
    m_object->add(operation, std::move(handler));
}

void RemoteObjectServer::setAllowedCallerProcess(qint64 processId) {
    m_object->setAllowedProcess(processId);
}

void RemoteObjectServer::setAllowedCallerExecutable(const QString& executable) {
    m_object->setAllowedExecutable(executable);
}

void RemoteObjectServer::setAllowedCallerExecutables(const QString& selector,
                                                     const QStringList& executables) {
    m_object->setAllowedExecutables(selector, executables);
}

void RemoteObjectServer::setCredentials(std::shared_ptr<BusCredentials> credentials) {
    m_object->setCredentials(std::move(credentials));
}

// Opens a connection, exports the object and only then asks for the name, so a client that sees
// the name finds the object already there. Each failure closes the connection again and leaves
// m_name empty, so another attempt can be made.
bool RemoteObjectServer::registerName(const QString& name, Error* error) {
    if (!RemoteOperation::isValidBusName(name))
        return fail(error, IpcError::make(IpcError::InvalidName,
                                          QStringLiteral("\"%1\" is not a bus name.").arg(name)));
    if (!m_name.isEmpty())
        return fail(error, IpcError::make(IpcError::NameTaken,
                                          QStringLiteral("The server already has a name.")));
    static std::atomic<int> counter{0};
    // Qt keeps connections by name for the whole process, so each attempt takes a fresh number,
    // starting at 1. Sharing a name would make two servers share one connection, and both export
    // at the same path.
    const QString connectionName = QStringLiteral("com.korvane.platform.server-%1").arg(++counter);
    QDBusConnection bus = WireFormat::openSessionConnection(connectionName);
    const auto drop = [&connectionName] { QDBusConnection::disconnectFromBus(connectionName); };
    if (!bus.isConnected()) {
        drop();
        return fail(error, IpcError::make(IpcError::NotConnected,
                                          QStringLiteral("There is no session bus.")));
    }
    if (!bus.registerVirtualObject(QLatin1String(kObjectPath), m_object.get())) {
        drop();
        return fail(error, IpcError::make(IpcError::NameTaken,
                                          QStringLiteral("Another object is served at \"/\".")));
    }
    // Asked directly rather than through QDBusConnectionInterface, whose calls wait 25 s.
    QDBusMessage request = daemonCall(QStringLiteral("RequestName"));
    // RequestName takes an unsigned 32-bit flag, so the type put into the message matters as well
    // as the value.
    request << name << quint32(kDoNotQueue);
    const QDBusMessage reply = bus.call(request, QDBus::Block, kDaemonTimeoutMs);
    // Zero is not one of the daemon's answers to RequestName, so it can stand for an error, a
    // time-out or an empty reply.
    const quint32 answer =
        reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().toUInt()
            : 0;
    // Three outcomes are told apart. If another process holds the name, the daemon answers
    // normally with a code other than 1, which gives NameTaken. A time-out arrives as an error
    // message with answer 0 and gives NotConnected. An AccessDenied error from the bus is reported
    // as NameTaken too.
    if (answer != kPrimaryOwner) {
        bus.unregisterObject(QLatin1String(kObjectPath));
        drop();
        if (reply.type() == QDBusMessage::ErrorMessage && answer == 0 &&
            reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            return fail(error, IpcError::make(IpcError::NotConnected,
                                              QStringLiteral("The bus refused the name \"%1\": %2")
                                                  .arg(name, reply.errorMessage())));
        return fail(error, IpcError::make(IpcError::NameTaken,
                                          QStringLiteral("The name \"%1\" is taken.").arg(name)));
    }
    // Set only after full success: a non-empty m_name is what tells registerName and unregister
    // that the server is running.
    m_name = name;
    m_connectionName = connectionName;
    return true;
}

// Does nothing without a name, so it may be called repeatedly, and the destructor can follow an
// explicit call. The operations and limits stay in m_object, so the server can be registered
// again.
void RemoteObjectServer::unregister() {
    if (m_name.isEmpty())
        return;
    // Finds the connection opened by registerName through its stored name. It has to stay open
    // until the release has been sent, so disconnecting comes last.
    QDBusConnection bus(m_connectionName);
    QDBusMessage release = daemonCall(QStringLiteral("ReleaseName"));
    release << m_name;
    // Waited for, so the name is free once this returns: a new owner in this process or
    // another may ask for it at once.
    bus.call(release, QDBus::Block, kDaemonTimeoutMs);
    bus.unregisterObject(QLatin1String(kObjectPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_name.clear();
    m_connectionName.clear();
}

QString RemoteObjectServer::name() const {
    return m_name;
}

QString RemoteObjectServer::interfaceName() const {
    return m_object->interface();
}

} // namespace Platform
