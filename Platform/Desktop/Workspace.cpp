/*
 * Starts, finds and ends programs, and opens URLs and folders through the desktop. One workspace
 * serves the process, made at first use or put in place by setShared(), under a mutex. Programs
 * are recognised by the canonical path behind their exe link in /proc, which executableOf() reads;
 * runningProcesses() compares it with a list, and endProcess() checks it before it sends a signal.
 */
#include "Platform/Desktop/Workspace.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/DesktopWorkspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <memory>
#include <mutex>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

struct SharedWorkspace {
    std::mutex mutex;
    std::shared_ptr<Workspace> workspace;
};

SharedWorkspace& sharedState() {
    static SharedWorkspace state;
    return state;
}

// After this wait ShowItems counts as failed and the folder is opened instead.
constexpr int kFileManagerTimeoutMs = 3000;

bool matches(const QString& executable, const QStringList& executablesOrRoots) {
    for (const QString& entry : executablesOrRoots) {
        const QString canonical = QFileInfo(entry).canonicalFilePath();
        // An entry that does not exist gives an empty path; with the slash added below it would
        // match every absolute path.
        if (canonical.isEmpty())
            continue;
        // The slash keeps to whole folder names: /opt/app matches /opt/app/bin/x but not
        // /opt/app2/x.
        if (executable == canonical || executable.startsWith(canonical + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

Workspace::~Workspace() = default;

Workspace& Workspace::shared() {
    SharedWorkspace& state = sharedState();
    std::lock_guard lock(state.mutex);
    if (!state.workspace)
        state.workspace = std::make_shared<DesktopWorkspace>();
    return *state.workspace;
}

// A null pointer makes the next shared() build a new DesktopWorkspace.
void Workspace::setShared(std::shared_ptr<Workspace> workspace) {
    SharedWorkspace& state = sharedState();
    std::lock_guard lock(state.mutex);
    state.workspace = std::move(workspace);
}

// A path that is no executable file is reported as ENOENT, a program that could not be started as
// ENOEXEC. The program runs detached, so it can outlive this one.
std::optional<qint64> DesktopWorkspace::launch(const QString& executable,
                                               const QStringList& arguments, Error* error) {
    const QFileInfo info(executable);
    if (!info.isFile() || !info.isExecutable()) {
        fail(error, posixError(ENOENT, executable));
        return std::nullopt;
    }
    qint64 pid = 0;
    // Arguments go to the program as they are, never through a shell.
    if (!QProcess::startDetached(info.absoluteFilePath(), arguments, QString(), &pid)) {
        fail(error, posixError(ENOEXEC, executable));
        return std::nullopt;
    }
    return pid;
}

// Empty when the process has ended or its folder in /proc belongs to another user, so callers deal
// with the user's own processes.
QString DesktopWorkspace::executableOf(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    struct stat status {};
    if (::stat(QFile::encodeName(proc).constData(), &status) != 0 || status.st_uid != ::getuid())
        return {};
    return QFileInfo(proc + QStringLiteral("/exe")).canonicalFilePath();
}

// A snapshot: names in /proc that are no number are skipped, this program too, and a process that
// ends during the walk has an empty path and drops out.
QList<RunningProcess> DesktopWorkspace::runningProcesses(const QStringList& executablesOrRoots) {
    QList<RunningProcess> found;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        const QString executable = executableOf(pid);
        if (!executable.isEmpty() && matches(executable, executablesOrRoots))
            found << RunningProcess{pid, executable};
    }
    return found;
}

namespace {

// Debian 12's <sys/pidfd.h> declares these without C linkage, so C++ cannot link them.
int pidfdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Signal 0 delivers nothing and just tells whether the process can still be signalled.
int pidfdSignal(int fd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0));
}

} // namespace

// True means that SIGTERM was sent, not that the process has ended: SIGKILL may follow after
// `grace`, and the caller is not told.
bool DesktopWorkspace::endProcess(qint64 pid, const QString& expectedExecutable,
                                  std::chrono::milliseconds grace, Error* error) {
    if (pid <= 0)
        return fail(error, posixError(ESRCH, QStringLiteral("process %1").arg(pid)));
    // The process descriptor is taken first and checked after, so the signals reach the
    // process that was checked even if it ends and its pid is reused in between.
    const int fd = pidfdOpen(static_cast<pid_t>(pid));
    if (fd < 0)
        return fail(error, posixError(errno, QStringLiteral("process %1").arg(pid)));
    // The descriptor closes with its last owner: on a failed check that is this function,
    // otherwise the delayed callback, which needs it still open.
    auto process = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    const QString executable = executableOf(pid);
    const QString expected = QFileInfo(expectedExecutable).canonicalFilePath();
    // A missing expected file gives an empty path, which equals no found one, so nothing is
    // signalled.
    if (executable.isEmpty() || executable != expected)
        return fail(error, posixError(ESRCH, QStringLiteral("process %1").arg(pid)));
    if (pidfdSignal(*process, SIGTERM) != 0)
        return fail(error, posixError(errno, QStringLiteral("process %1").arg(pid)));
    Clock::system().after(grace, [pid, process] {
        // Fails with ESRCH once the process has ended, whatever now has its pid.
        if (pidfdSignal(*process, 0) == 0) {
            log(QStringLiteral("Process %d did not end; killing it"), pid);
            pidfdSignal(*process, SIGKILL);
        }
    });
    return true;
}

bool DesktopWorkspace::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Asks the file manager to show the file; without a bus, or on an error or timeout, opens its
// folder instead. The call does not wait, so the caller learns nothing of the outcome.
void DesktopWorkspace::revealFile(const QString& path) {
    const QUrl file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    // Has no parent, so the callback has to delete it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             QDesktopServices::openUrl(folder);
                         finished->deleteLater();
                     });
}

} // namespace Platform
