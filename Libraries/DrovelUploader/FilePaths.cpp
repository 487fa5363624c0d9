/*
 * Composes paths as strings from four starting points: system folders prefixed with s_systemRoot,
 * the user's data home, the user's state home and the folder above the running program. Longer
 * paths are built by passing shorter ones through join, which hands an empty base on as a null
 * string, so a caller needs to test only the final result. Paths are worked out again on each call
 * and nothing is cached. Asking for disasterRecoveryDirectory, directly or through
 * recordingSessionUrl, also creates that folder on disk.
 */
#include "Libraries/DrovelUploader/FilePaths.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace {

// Without the test, an unknown base would turn "Recordings" into "/Recordings", a folder at the
// root of the file system.
QString join(const QString& base, const QString& name) {
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + name;
}

// A relative XDG_STATE_HOME such as "state" is ignored, as the XDG rules ask, and ~/.local/state
// is used in its place.
QString stateHome() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return state;
    const QString home = Platform::Paths::home();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/state");
}

const QString kRecorder = QStringLiteral("Korvane/Korvane Recorder");

// Guards s_systemRoot, which setSystemRoot may replace while another thread is building a path. It
// is null at start, so the prefix then adds nothing.
std::mutex s_rootMutex;
QString s_systemRoot;

// The machine's folders, under the root tests install into.
QString systemFolder(const QString& path) {
    std::lock_guard lock(s_rootMutex);
    return s_systemRoot + path;
}

} // namespace

QString FilePaths::libraryPath() {
    return systemFolder(QStringLiteral("/var/lib"));
}

QString FilePaths::userLibraryPath() {
    return Platform::Paths::dataHome();
}

// The folder sits beside the program's own folder, not in it: a program in /media/stick/bin gives
// /media/stick/Korvane Recorder.
QString FilePaths::usbBaseDirectory() {
    QDir programFolder(QCoreApplication::applicationDirPath());
    programFolder.cdUp();
    return join(programFolder.absolutePath(), QStringLiteral("Korvane Recorder"));
}

QString FilePaths::usbRecordingsDirectory() {
    return join(usbBaseDirectory(), QStringLiteral("Recordings"));
}

// With the root "/tmp/t" this is /tmp/t/var/lib/korvane/recorder; the folders for each stage of a
// recording hang directly below it.
QString FilePaths::baseDirectory() {
    const QString shared = join(usersDirectory(), QStringLiteral("korvane/recorder"));
    if (shared.isEmpty())
        Platform::log(QStringLiteral("*** ERROR: Can not find the shared user folder!"));
    return shared;
}

QString FilePaths::importingDirectory() {
    return join(baseDirectory(), QStringLiteral("Importing"));
}

QString FilePaths::capturingDirectory() {
    return join(baseDirectory(), QStringLiteral("Capturing"));
}

QString FilePaths::queuedDirectory() {
    return join(baseDirectory(), QStringLiteral("Queued"));
}

QString FilePaths::recordingsDirectory() {
    return join(baseDirectory(), QStringLiteral("Recordings"));
}

QString FilePaths::processingDirectory() {
    return join(baseDirectory(), QStringLiteral("Processing"));
}

QString FilePaths::savedDirectory() {
    return join(baseDirectory(), QStringLiteral("Saved"));
}

QString FilePaths::usersDirectory() {
    return systemFolder(QStringLiteral("/var/lib"));
}

// Starts from the user's data home, so setSystemRoot does not move it.
QString FilePaths::drovelAppSupportDirectory() {
    return join(userLibraryPath(), kRecorder);
}

QString FilePaths::melvaroAppSupportDirectory() {
    return join(libraryPath(), QStringLiteral("korvane/melvaro"));
}

QString FilePaths::melvaroAppSupportDirectory2() {
    return join(libraryPath(), QStringLiteral("korvane/melvaro 2"));
}

QString FilePaths::melvaroPluginsDirectory() {
    return join(melvaroAppSupportDirectory(), QStringLiteral("Plugins"));
}

QString FilePaths::melvaroPluginsDirectory2() {
    return join(melvaroAppSupportDirectory2(), QStringLiteral("Plugins"));
}

QString FilePaths::krvAudioDriver() {
    return QString();
}

QString FilePaths::userLogDirectory() {
    return join(stateHome(), kRecorder);
}

QString FilePaths::systemLogDirectory() {
    return systemFolder(QStringLiteral("/var/log/korvane/recorder"));
}

// Creates the Presentations folder as a side effect, but not the plist itself. An empty URL means
// that the folder could not be named or made.
QUrl FilePaths::recordingSessionUrl() {
    const QString folder = disasterRecoveryDirectory();
    return folder.isEmpty()
               ? QUrl()
               : QUrl::fromLocalFile(join(folder, QStringLiteral("RecordingSession.plist")));
}

QString FilePaths::uploaderDirectory() {
    return systemFolder(QStringLiteral("/usr/local/libexec/korvane/recorder"));
}

QString FilePaths::controllerDirectory() {
    return systemFolder(QStringLiteral("/etc/korvane/recorder"));
}

QString FilePaths::launchDirectory() {
    return systemFolder(QStringLiteral("/etc/systemd/system"));
}

QString FilePaths::disasterRecoveryDirectory() {
    const QString folder = join(drovelAppSupportDirectory(), QStringLiteral("Presentations"));
    if (folder.isEmpty())
        return QString();
    Platform::Error error;
    // Mode 0700 gives access to the owner alone. On failure the reason is logged and the null
    // string makes recordingSessionUrl empty too.
    if (!Platform::Paths::ensureDirectory(folder, &error, 0700)) {
        Platform::log(QStringLiteral("Cannot make the presentations folder: %@"),
                      error.description());
        return QString();
    }
    return folder;
}

QString FilePaths::uploaderPlistPath() {
    return join(controllerDirectory(), QStringLiteral("Uploader.plist"));
}

// Takes effect from the next call on; strings already handed out keep the old root. The root is
// put straight before paths that begin with a slash, so it needs none at its end.
void FilePaths::setSystemRoot(const QString& root) {
    std::lock_guard lock(s_rootMutex);
    s_systemRoot = root;
}
