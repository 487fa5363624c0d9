#pragma once

#include <QString>

#include <optional>

// What the applications ask of the desktop beyond Platform::Workspace. Main thread.
class WorkspaceAdditions {
public:
    WorkspaceAdditions() = delete;

    // Selects the file (a leading "~" expanded) in the file manager; nothing for a path where
    // no file is.
    static void revealInFinderWithPath(const QString& path);
    // The desktop does not tell which application is in front, nor its version: none.
    static std::optional<QString> versionOfActiveApplication() { return std::nullopt; }
};
