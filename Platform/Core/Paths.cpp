/*
 * Resolves the per-user folders from the environment with fallbacks under the home folder, creates
 * the program's own ones on demand, and keeps one private temporary folder per process. Creation
 * goes through ensureDirectory, and a failure comes back as an empty path with the error filled
 * in. The temporary folder is made after leftovers of dead processes are swept from the same
 * parent, and is removed at a normal exit. Its name carries the pid that the sweep reads back, so
 * temporaryPrefix and sweepStaleTemporaryFolders must agree on the form.
 */
#include "Platform/Core/Paths.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/FileFaults.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

QString environmentFolder(const char* variable, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return Paths::home() + QLatin1Char('/') + fallbackUnderHome;
}

QString ensured(const QString& path, Error* error, int mode = 0755) {
    return Paths::ensureDirectory(path, error, mode) ? path : QString();
}

bool isPrivateFolderOfOurs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // No group or other bit may be set: 0700 passes, while 0750 fails because 0750 & 077 leaves
    // 050.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString makeDirectoryIn(const QString& parent, const QString& prefix, Error* error) {
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable buffer,
    // and it creates the folder with mode 0700.
    QByteArray pattern = QFile::encodeName(parent + QLatin1Char('/') + prefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        fail(error,
             posixError(errno, QStringLiteral("Could not create a temporary folder in ") + parent));
        return {};
    }
    return QFile::decodeName(pattern);
}

// The private temporary folder is "<bundle id>-<pid>-XXXXXX". Folders of processes that are
// gone (a crash, a kill) are swept when the next process makes its own; a live process's
// folder is never touched, and a reused pid only postpones the sweep.
QString temporaryPrefix(pid_t pid) {
    return Bundle::main().identifier() + QLatin1Char('-') + QString::number(pid) + QLatin1Char('-');
}

void sweepStaleTemporaryFolders(const QString& parent) {
    const QString ours = Bundle::main().identifier() + QLatin1Char('-');
    const QFileInfoList entries = QDir(parent).entryInfoList(
        {ours + QStringLiteral("*")},
        QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // After the identifier, "4321-aB3xYz" splits into a pid and a random part. A name such as
        // "helper-4321-aB3xYz", from a longer identifier, gives three parts and is left alone.
        const QStringList parts = entry.fileName().mid(ours.size()).split(QLatin1Char('-'));
        bool isNumber = false;
        const qlonglong pid = parts.size() == 2 ? parts.first().toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || pid == ::getpid() || entry.ownerId() != ::geteuid())
            continue;
        // Signal 0 only probes for the process. Just ESRCH proves it gone; EPERM, for instance,
        // means it lives under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir(entry.absoluteFilePath()).removeRecursively();
    }
}

// Removes the folder at a normal exit, by the process that made it (not a forked child).
struct TemporaryFolderRemover {
    QString path;
    pid_t owner = 0;
    ~TemporaryFolderRemover() {
        if (!path.isEmpty() && owner == ::getpid())
            QDir(path).removeRecursively();
    }
};

} // namespace

QString Paths::home() {
    const QString value = qEnvironmentVariable("HOME");
    return value.isEmpty() ? QDir::rootPath() : QDir::cleanPath(value);
}

QString Paths::dataHome() {
    return environmentFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString Paths::configHome() {
    return environmentFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString Paths::cacheHome() {
    return environmentFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString Paths::documents() {
    // Qt reads the user-dirs file of $XDG_CONFIG_HOME and falls back to $HOME/Documents.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return location.isEmpty() ? home() + QStringLiteral("/Documents") : QDir::cleanPath(location);
}

QString Paths::pictures() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return location.isEmpty() ? home() + QStringLiteral("/Pictures") : QDir::cleanPath(location);
}

QString Paths::videos() {
    const QString location = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return location.isEmpty() ? home() + QStringLiteral("/Videos") : QDir::cleanPath(location);
}

QString Paths::appGroupContainer(Error* error) {
    return ensured(dataHome() + QLatin1Char('/') + QLatin1String(kAppGroupIdentifier), error);
}

QString Paths::applicationSupport(Error* error) {
    return ensured(dataHome() + QLatin1Char('/') + Bundle::main().name(), error);
}

QString Paths::caches(Error* error) {
    return ensured(cacheHome() + QLatin1Char('/') + Bundle::main().identifier(), error);
}

QString Paths::temporaryDirectory(Error* error) {
    static std::mutex mutex;
    static QString made;
    std::lock_guard lock(mutex);
    // The folder is looked for again on each call, so one deleted from outside is replaced. After
    // a failure the path is empty and the next call retries.
    if (!made.isEmpty() && QFileInfo::exists(made))
        return made;
    QString parent = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (parent.isEmpty() || !QDir::isAbsolutePath(parent) || !isPrivateFolderOfOurs(parent)) {
        parent = caches(error);
        if (parent.isEmpty())
            return {};
        parent = ensured(parent + QStringLiteral("/tmp"), error, 0700);
        if (parent.isEmpty())
            return {};
        // ensureDirectory leaves an existing folder's mode alone, so a "tmp" folder with wider
        // permissions is narrowed here before anything is put in it.
        if (!isPrivateFolderOfOurs(parent) &&
            ::chmod(QFile::encodeName(parent).constData(), 0700) != 0) {
            fail(error, posixError(errno, parent));
            return {};
        }
    }
    sweepStaleTemporaryFolders(parent);
    made = makeDirectoryIn(parent, temporaryPrefix(::getpid()), error);
    // Constructed once but refilled whenever a folder is made, so exit removes the latest one.
    static TemporaryFolderRemover remover;
    remover.path = made;
    remover.owner = ::getpid();
    return made;
}

QString Paths::makeTemporaryDirectory(const QString& prefix, Error* error) {
    const QString parent = temporaryDirectory(error);
    if (parent.isEmpty())
        return {};
    return makeDirectoryIn(parent, prefix.isEmpty() ? QStringLiteral("tmp-") : prefix, error);
}

bool Paths::ensureDirectory(const QString& path, Error* error, int mode) {
    if (path.isEmpty())
        return fail(error, posixError(ENOENT, QStringLiteral("No folder given")));
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Gives the first part its right start: "a/b" is built as "./a" then "./a/b", and "/a/b" as
    // "/a" then "/a/b".
    QString current = QDir::isAbsolutePath(path) ? QString() : QStringLiteral(".");
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        // A non-zero result stands in for the errno of mkdir. A folder that already exists still
        // passes, as it does with the real call.
        if (const int injected = FileFaults::check(FileOperation::CreateDirectory, current)) {
            if (QFileInfo(current).isDir())
                continue;
            return fail(error,
                        posixError(injected, QStringLiteral("Could not create folder ") + current));
        }
        // Trying mkdir first, instead of testing for the folder, lets two processes create the
        // same path at once: the later one gets EEXIST and goes on. The mode applies to each
        // missing parent too, less the umask.
        if (::mkdir(native.constData(), static_cast<mode_t>(mode)) == 0)
            continue;
        // Saved before stat, which may overwrite errno.
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // EEXIST at this point means the name is taken by something other than a reachable folder,
        // so it is reported as ENOTDIR.
        return fail(error, posixError(err == EEXIST ? ENOTDIR : err,
                                      QStringLiteral("Could not create folder ") + current));
    }
    return true;
}

} // namespace Platform
