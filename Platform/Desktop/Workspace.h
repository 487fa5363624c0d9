#pragma once

#include "Platform/Core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace Platform {

struct RunningProcess {
    qint64 pid = 0;
    QString executablePath;
    bool operator==(const RunningProcess&) const = default;
};

// Launching, finding and ending the system's programs and handing files and addresses to
// the desktop. Programs reach it through shared(), so tests put a recording one in its place
// and never open real applications.
class Workspace {
public:
    virtual ~Workspace();

    // Starts `executable` with `arguments` in the background (it is not brought to the
    // front); returns its process id.
    virtual std::optional<qint64> launch(const QString& executable, const QStringList& arguments,
                                         Error* error = nullptr) = 0;
    // The running processes of this user whose executable lies under `root` (a bundle's root
    // folder) or is one of the given files.
    virtual QList<RunningProcess> runningProcesses(const QStringList& executablesOrRoots) = 0;
    // Asks the process to end, and kills it when it is still there after `grace`. Only a
    // process of this user whose executable is `expectedExecutable` is touched, so a reused
    // process id never hits another program.
    virtual bool endProcess(qint64 pid, const QString& expectedExecutable,
                            std::chrono::milliseconds grace, Error* error = nullptr) = 0;
    // With the user's default application.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the file selected in the file manager, or opens its folder when there is none.
    virtual void revealFile(const QString& path) = 0;

    static Workspace& shared();
    // Replaces the shared workspace (null restores the desktop's); for tests.
    static void setShared(std::shared_ptr<Workspace> workspace);
};

} // namespace Platform
