/*
 * Tells which of the suite's programs run, carries questions and quit requests between them, ends
 * those that stay and registers one to start at login. A running program answers under its bus
 * name through the server ProcessPresence holds, and the static queries reach it with a proxy of
 * their own. PeerWatch keeps a yes or no current from the bus daemon's signals. Left-over
 * processes are found by executable and environment instead, so one that owns no bus name is found
 * too. Caller checks, process search and the autostart entry all take a program's path from the
 * same function.
 */
#include "Common/VistrelLink/VistrelProcesses.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Desktop/DesktopWorkspace.h"
#include "Platform/Ipc/BusCredentials.h"
#include "Platform/Ipc/RemoteObjectProxy.h"
#include "Platform/Ipc/WireFormat.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace VistrelProcesses {

QString executable(const ProcessIdentity& identity) {
    return executable(identity, Platform::Bundle::main());
}

QString executable(const ProcessIdentity& identity, const Platform::Bundle& bundle) {
    return bundle.rootPath() + QLatin1Char('/') + QLatin1String(identity.program);
}

// Turns the connection into a process id through the bus, then into an executable path, and
// compares that with the path expected in this bundle. The path is remembered, so later messages
// from the same connection need no further questions to the bus.
bool isPeerSender(const QString& uniqueName, const ProcessIdentity& identity) {
    if (uniqueName.isEmpty())
        return false;
    static QHash<QString, QString> known; // unique name -> executable; main thread only
    auto found = known.constFind(uniqueName);
    if (found == known.cend()) {
        // Emptying the table keeps it from growing with every connection ever seen. It invalidates
        // iterators, but found is assigned again by the insert below.
        if (known.size() > 256)
            known.clear();
        QString program;
        auto credentials = Platform::BusCredentials::session();
        const std::optional<quint32> uid = credentials->unixUser(uniqueName);
        const std::optional<qint64> pid = credentials->processId(uniqueName);
        // A connection of another user, or one the bus cannot identify, keeps an empty path and so
        // matches no program.
        if (uid && *uid == static_cast<quint32>(::getuid()) && pid)
            program = Platform::DesktopWorkspace::executableOf(*pid);
        found = known.insert(uniqueName, program);
    }
    // canonicalFilePath is empty when the file does not exist. Without the isEmpty test, that
    // would equal the empty path of an unidentified connection and let it pass as the peer.
    const QString expected = QFileInfo(executable(identity)).canonicalFilePath();
    return !expected.isEmpty() && *found == expected;
}

} // namespace VistrelProcesses

// ---------------------------------------------------------------------------------------------

namespace {

const Platform::RemoteOperation kVersionOperation{QStringLiteral("versionNumber"), {}, true, false};
const Platform::RemoteOperation kNameOperation{QStringLiteral("localizedName"), {}, true, false};
// One-way, unlike the two questions above: the program may be gone before it could reply.
const Platform::RemoteOperation kTerminateOperation{QStringLiteral("terminate"), {}, false, true};

// A program that answers slower than this is treated as not answering.
constexpr std::chrono::milliseconds kPresenceTimeout{2000};

std::shared_ptr<Platform::RemoteObjectProxy> presenceProxy(const QString& identifier) {
    Platform::RemoteObjectProxy::Options options;
    options.timeout = kPresenceTimeout;
    Platform::Error error;
    return Platform::RemoteObjectProxy::connect(
        identifier, QString::fromLatin1(ProcessPresence::kProtocol), options, &error);
}

// No connection, no reply and a reply that is not a string all give an empty string, so callers
// cannot tell them apart.
QString askString(const QString& identifier, const QString& selector) {
    const auto proxy = presenceProxy(identifier);
    if (!proxy)
        return {};
    const std::optional<QVariant> value = proxy->call(selector, {});
    return value && value->typeId() == QMetaType::QString ? value->toString() : QString();
}

QDBusMessage daemonCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

} // namespace

// The operations and the limit on who may call terminate are set before the name is registered,
// because calls can arrive as soon as the name is owned. The handlers hold copies of their values,
// since they run after this method has returned.
bool ProcessPresence::start(const ProcessIdentity& identity, const ProcessIdentity& peer,
                            const QString& version, std::function<void()> terminate,
                            Platform::Error* error) {
    m_server = std::make_unique<Platform::RemoteObjectServer>(QString::fromLatin1(kProtocol));
    m_server->addOperation(kVersionOperation, [version](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(version);
    });
    const QString name = QString::fromLatin1(identity.name);
    m_server->addOperation(kNameOperation, [name](const QVariantList&, Platform::Error*) {
        return std::optional<QVariant>(name);
    });
    m_server->addOperation(kTerminateOperation, [terminate](const QVariantList&, Platform::Error*) {
        if (terminate)
            terminate();
        return std::optional<QVariant>(QVariant());
    });
    // The peer, and the other programs of this installation (its tools, its tests).
    m_server->setAllowedCallerExecutables(kTerminateOperation.selector,
                                          {VistrelProcesses::executable(peer),
                                           Platform::Bundle::main().rootPath() + QLatin1Char('/')});
    if (!m_server->registerName(QString::fromLatin1(identity.identifier), error)) {
        // Without the name the server is dropped, so a failed start leaves the object as if it had
        // never been started.
        m_server.reset();
        return false;
    }
    return true;
}

void ProcessPresence::stop() {
    m_server.reset();
}

QString ProcessPresence::versionOf(const QString& identifier) {
    return askString(identifier, kVersionOperation.selector);
}

QString ProcessPresence::nameOf(const QString& identifier) {
    return askString(identifier, kNameOperation.selector);
}

// True means that the request was sent, not that the program has quit or agreed to.
bool ProcessPresence::requestTerminate(const QString& identifier) {
    const auto proxy = presenceProxy(identifier);
    return proxy && proxy->send(kTerminateOperation.selector, {});
}

// ---------------------------------------------------------------------------------------------

PeerWatch::PeerWatch(const QString& busName, QObject* parent) : QObject(parent), m_name(busName) {
    QDBusConnection bus = Platform::WireFormat::sessionBus();
    // Without a session bus there is no watcher, and isRunning stays false for the life of the
    // object.
    if (!bus.isConnected())
        return;
    // The watch is set before the first question, so no change between the two is missed.
    m_watcher =
        new QDBusServiceWatcher(busName, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                set(!newOwner.isEmpty());
            });
    // This blocks the constructor for up to two seconds. The answer goes straight into m_running
    // without a signal, as nobody can be connected yet, and an error or a timeout counts as not
    // running.
    QDBusMessage ask = daemonCall(QStringLiteral("NameHasOwner"));
    ask << busName;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 2000);
    m_running = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                reply.arguments().constFirst().toBool();
}

PeerWatch::~PeerWatch() = default;

// Signals real changes only. When a name passes directly from one process to another, the new
// owner is not empty and m_running is already true, so nothing is emitted.
void PeerWatch::set(bool running) {
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged(running);
}

// ---------------------------------------------------------------------------------------------

namespace RunningApplications {

QStringList identifiers() {
    QDBusConnection bus = Platform::WireFormat::sessionBus();
    if (!bus.isConnected())
        return {};
    const QDBusMessage reply =
        bus.call(daemonCall(QStringLiteral("ListNames")), QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QStringList found;
    for (const QString& name : reply.arguments().constFirst().toStringList()) {
        for (const ProcessIdentity& identity : VistrelProcesses::kAll) {
            // The match is case-sensitive and ignores the version:
            // com.korvane.vistrel.capturehelper2018 contains the helper's family, but not the
            // editor's, which has a capital K. The break lists a name once even if several
            // families fit.
            if (name.contains(QLatin1String(identity.family))) {
                found << name;
                break;
            }
        }
    }
    return found;
}

bool forceTerminate(const QString& identifier) {
    auto credentials = Platform::BusCredentials::session();
    const std::optional<quint32> uid = credentials->unixUser(identifier);
    const std::optional<qint64> pid = credentials->processId(identifier);
    // Zero and negative ids must not reach kill, which would take them for process groups or for
    // every process it may signal. The program's own id is refused as well.
    if (!uid || *uid != static_cast<quint32>(::getuid()) || !pid || *pid <= 0 ||
        *pid == QCoreApplication::applicationPid())
        return false;
    // True means the signal was accepted; the process may still exist for a moment.
    return ::kill(static_cast<pid_t>(*pid), SIGKILL) == 0;
}

} // namespace RunningApplications

// ---------------------------------------------------------------------------------------------

namespace LeftOverProcesses {

namespace {

// Takes all that follows the first equals sign, so the entry
// DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/bus gives unix:path=/tmp/bus. Without such an entry the
// result is empty.
QByteArray busAddressOf(const QByteArray& environment) {
    static const QByteArray kKey = QByteArrayLiteral("DBUS_SESSION_BUS_ADDRESS=");
    for (const QByteArray& entry : environment.split('\0'))
        if (entry.startsWith(kKey))
            return entry.mid(kKey.size());
    return {};
}

QStringList executables(const QList<ProcessIdentity>& identities) {
    QStringList paths;
    for (const ProcessIdentity& identity : identities)
        paths << VistrelProcesses::executable(identity);
    return paths;
}

// Comparing paths instead of only looking for the id also counts a process as gone when its id now
// belongs to another program.
bool gone(const Platform::RunningProcess& process) {
    // A zombie child no longer shows its executable, so it counts as gone too.
    return Platform::DesktopWorkspace::executableOf(process.pid) != process.executablePath;
}

// Looks once before testing the deadline, so even a wait of zero gets a real answer. The steady
// clock keeps the wait unaffected by changes to the system time.
bool waitGone(const QList<Platform::RunningProcess>& processes, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        bool all = true;
        for (const auto& process : processes)
            all = all && gone(process);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

} // namespace

bool sameSession(const QByteArray& environment, const QByteArray& ownBusAddress) {
    // An empty address of our own matches nothing; otherwise every process without the variable
    // would seem to share the session.
    return !ownBusAddress.isEmpty() && busAddressOf(environment) == ownBusAddress;
}

QList<Platform::RunningProcess> find(const QList<ProcessIdentity>& identities) {
    const QByteArray own = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QList<Platform::RunningProcess> found;
    const auto candidates = Platform::DesktopWorkspace().runningProcesses(executables(identities));
    for (const Platform::RunningProcess& process : candidates) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(process.pid));
        // The file cannot be read once the process has ended or when it belongs to another user,
        // and such a process is left out.
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (sameSession(environ.readAll(), own))
            found << process;
    }
    return found;
}

bool end(const QList<ProcessIdentity>& identities, std::chrono::milliseconds grace) {
    QList<Platform::RunningProcess> processes = find(identities);
    if (processes.isEmpty())
        return true;
    for (const auto& process : processes) {
        Platform::log(QStringLiteral("Ending left-over process %d (%@)"), process.pid,
                      process.executablePath);
        ::kill(static_cast<pid_t>(process.pid), SIGTERM);
    }
    // Each process is checked again before SIGKILL, so an id that another program took over during
    // the grace period is not hit. With the default grace the two waits last about 1.5 seconds at
    // most.
    if (!waitGone(processes, grace)) {
        for (const auto& process : processes)
            if (!gone(process))
                ::kill(static_cast<pid_t>(process.pid), SIGKILL);
        waitGone(processes, 500ms);
    }
    // A fresh search decides the result, so a matching process started in the meantime makes it
    // false.
    return find(identities).isEmpty();
}

} // namespace LeftOverProcesses

// ---------------------------------------------------------------------------------------------

namespace LoginItem {

QString path(const ProcessIdentity& identity) {
    return Platform::Paths::configHome() + QStringLiteral("/autostart/") +
           QLatin1String(identity.identifier) + QStringLiteral(".desktop");
}

// Two layers of escaping, in this order: the loop escapes for the quoted Exec argument, then every
// backslash is doubled for the string value. A path a$b becomes a\$b and then a\\$b, and a single
// backslash ends up as four. A percent sign is doubled because it would start a field code.
QString quotedForExec(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The desktop entry format reads a backslash in a string value as an escape as well.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool setEnabled(const ProcessIdentity& identity, bool enabled, Platform::Error* error) {
    const QString file = path(identity);
    if (!enabled) {
        // Disabling what is not enabled succeeds, so the call can be repeated.
        if (!QFileInfo::exists(file))
            return true;
        return Platform::FileSystem::removeFile(file, error);
    }
    if (!Platform::Paths::ensureDirectory(QFileInfo(file).absolutePath(), error))
        return false;
    // An existing entry is written anew, so enabling again brings its Exec line up to date with
    // the program's present path.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "NoDisplay=true\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(QLatin1String(identity.name),
                                   quotedForExec(VistrelProcesses::executable(identity)));
    return Platform::FileSystem::writeFileAtomically(file, entry.toUtf8(), error);
}

// The file's existence alone decides; its contents are not read.
bool isEnabled(const ProcessIdentity& identity) {
    return QFileInfo::exists(path(identity));
}

} // namespace LoginItem
