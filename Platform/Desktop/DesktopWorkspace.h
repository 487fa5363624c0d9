#pragma once

#include "Platform/Desktop/Workspace.h"

namespace Platform {

// The workspace of the Linux desktop: child processes, /proc, xdg-open and the file
// manager's D-Bus interface.
class DesktopWorkspace final : public Workspace {
public:
    std::optional<qint64> launch(const QString& executable, const QStringList& arguments,
                                 Error* error = nullptr) override;
    QList<RunningProcess> runningProcesses(const QStringList& executablesOrRoots) override;
    bool endProcess(qint64 pid, const QString& expectedExecutable, std::chrono::milliseconds grace,
                    Error* error = nullptr) override;
    bool openUrl(const QUrl& url) override;
    void revealFile(const QString& path) override;

    // The executable of a process of this user, empty for another user's or none.
    static QString executableOf(qint64 pid);
};

} // namespace Platform
