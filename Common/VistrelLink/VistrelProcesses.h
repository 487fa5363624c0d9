#pragma once

#include "Platform/Core/Bundle.h"
#include "Platform/Desktop/Workspace.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "Platform/Ipc/ServerNames.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QDBusServiceWatcher;

// Who the suite's programs are, in one table: every comparison of identifiers, executables
// and bus names goes through it, so the editor and the helper can never spell each other
// differently. A running program owns its identifier as a bus name on the session bus; that
// ownership is what "the program runs" means, for this version and for others.
struct ProcessIdentity {
    const char* identifier; // bundle identifier, and the bus name the running program owns
    const char* family;     // an identifier containing it belongs to the family
    const char* program;    // the executable, relative to the bundle's root
    const char* name;       // the application's name
};

namespace VistrelProcesses {

inline constexpr ProcessIdentity kEditor{"com.Korvane.Vistrel2019", "com.Korvane.Vistrel",
                                         "bin/Vistrel2019", "Vistrel"};
inline constexpr ProcessIdentity kCaptureHelper{
    "com.korvane.vistrel.capturehelper2019", "com.korvane.vistrel.capturehelper",
    "libexec/LoginItems/VistrelHelper2019", "VistrelHelper"};
inline constexpr ProcessIdentity kRecorder{"com.korvane.VistrelRecorder2019",
                                           "com.korvane.VistrelRecorder",
                                           "libexec/VistrelRecorder2019", "VistrelRecorder"};
inline constexpr ProcessIdentity kScriptExecutor{
    "com.korvane.vistrel.VistrelAppleScriptExecutor2019",
    "com.korvane.vistrel.VistrelAppleScriptExecutor", "libexec/VistrelScriptExecutor2019",
    "VistrelAppleScriptExecutor"};
inline constexpr ProcessIdentity kAll[] = {kEditor, kCaptureHelper, kRecorder, kScriptExecutor};

// The version both programs of this build carry and compare.
inline constexpr const char* kVersion = "2019.1.8";

inline constexpr const char* kCaptureServer = Platform::ServerNames::kCaptureHelper;
inline constexpr const char* kResponseServer = Platform::ServerNames::kEditorResponse;
inline constexpr const char* kCaptureCommandServer = Platform::ServerNames::kCaptureCommands;
inline constexpr const char* kCaptureHelperProtocol = "VistrelCapHelperServer";
inline constexpr const char* kResponseProtocol = "CaptureHelperResponseProtocol";

inline constexpr const char* kCaptureHelperLaunched = "com.korvane.vistrel.captureHelperLaunched";
inline constexpr const char* kCaptureHelperTerminate = "com.korvane.vistrel.captureHelperTerminate";
inline constexpr const char* kCaptureCleanup = "com.korvane.vistrel.captureCleanupNotification";

// The recorder the capture helper starts for each recording: its protocol, the notice that
// its server is registered, the notice that another program holds the system audio, and the
// notice that the recording stopped because its disk is full, and the notice that it stopped
// because the desktop stopped sharing the screen (Wayland).
inline constexpr const char* kRecorderProtocol = "RecorderProtocol";
inline constexpr const char* kRecorderLaunched = "com.korvane.vistrel.recorderHelperLaunched";
inline constexpr const char* kRecorderSystemAudioInUse =
    "com.korvane.vistrel.recorderHelperSysAudioInUse";
inline constexpr const char* kRecorderDiskFull = "com.korvane.vistrel.recorderHelperDiskFull";
inline constexpr const char* kRecorderShareEnded = "com.korvane.vistrel.recorderHelperShareEnded";

// The executable of `identity` in `bundle` (the running program's bundle by default).
QString executable(const ProcessIdentity& identity);
QString executable(const ProcessIdentity& identity, const Platform::Bundle& bundle);

// Whether the connection `uniqueName` belongs to a process running `identity`'s executable
// of this bundle. Answers are kept per connection: a unique name is never reused.
bool isPeerSender(const QString& uniqueName, const ProcessIdentity& identity);

} // namespace VistrelProcesses

// What the running program tells others about itself under its identifier: its version and
// name, and a request to quit (the desktop's ordinary "please quit", not a kill).
class ProcessPresence {
public:
    static constexpr const char* kProtocol = "VistrelRunningApplication";

    // Owns identity's identifier; false when another process owns it. Anyone of the user may
    // ask the version and name; only `peer` and the other programs of this bundle may ask it
    // to quit.
    bool start(const ProcessIdentity& identity, const ProcessIdentity& peer, const QString& version,
               std::function<void()> terminate, Platform::Error* error = nullptr);
    void stop();

    // What a running program answers, by its identifier; empty when it does not answer.
    static QString versionOf(const QString& identifier);
    static QString nameOf(const QString& identifier);
    static bool requestTerminate(const QString& identifier);

private:
    std::unique_ptr<Platform::RemoteObjectServer> m_server;
};

// Whether a bus name has an owner, kept up to date by the bus daemon's owner changes, so
// asking costs nothing: per-event tasks ask it before every event.
class PeerWatch : public QObject {
    Q_OBJECT
public:
    explicit PeerWatch(const QString& busName, QObject* parent = nullptr);
    ~PeerWatch() override;

    bool isRunning() const { return m_running; }
    QString busName() const { return m_name; }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void set(bool running);
    QString m_name;
    bool m_running = false;
    QDBusServiceWatcher* m_watcher = nullptr;
};

// The programs of other versions and of this one as the session bus knows them: their
// identifiers, in the bus daemon's order.
namespace RunningApplications {
QStringList identifiers();
// Kills the program that owns `identifier` (SIGKILL), if it is this user's.
bool forceTerminate(const QString& identifier);
} // namespace RunningApplications

// Processes of this bundle's programs left from an earlier run: same executable, same user
// and same session bus as this process, so another desktop session of the user, or a
// parallel test with its own bus, is never touched.
namespace LeftOverProcesses {
QList<Platform::RunningProcess> find(const QList<ProcessIdentity>& identities);
// The same, for a process with this environment block (NUL-separated) of this user.
bool sameSession(const QByteArray& environment, const QByteArray& ownBusAddress);
// Asks each to end, waits up to `grace`, kills what is left; true when none is left.
bool end(const QList<ProcessIdentity>& identities,
         std::chrono::milliseconds grace = std::chrono::milliseconds(1000));
} // namespace LeftOverProcesses

// The capture helper as a login item: an XDG autostart entry that starts it at login.
namespace LoginItem {
QString path(const ProcessIdentity& identity);
bool setEnabled(const ProcessIdentity& identity, bool enabled, Platform::Error* error = nullptr);
bool isEnabled(const ProcessIdentity& identity);
// The Exec line's quoting of a path for a desktop entry.
QString quotedForExec(const QString& path);
} // namespace LoginItem
