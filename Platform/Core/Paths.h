#pragma once

#include "Platform/Core/Error.h"

#include <QString>

namespace Platform {

// The per-user folders. Every location follows the XDG variables (tests point them at a
// temporary folder), so nothing here names the real home folder directly.
class Paths {
public:
    static constexpr const char* kAppGroupIdentifier = "com.korvane.vistrel";

    static QString home();
    static QString dataHome();   // $XDG_DATA_HOME or ~/.local/share
    static QString configHome(); // $XDG_CONFIG_HOME or ~/.config
    static QString cacheHome();  // $XDG_CACHE_HOME or ~/.cache
    // XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Documents; not created.
    static QString documents();
    // XDG_PICTURES_DIR and XDG_VIDEOS_DIR the same way, else ~/Pictures and ~/Videos; not created.
    static QString pictures();
    static QString videos();

    // The folder both applications share: $XDG_DATA_HOME/com.korvane.vistrel/, created on
    // first use. Empty, with the error, when it cannot be created.
    static QString appGroupContainer(Error* error = nullptr);
    // $XDG_DATA_HOME/<application name>/ of the main bundle, created on first use.
    static QString applicationSupport(Error* error = nullptr);
    // $XDG_CACHE_HOME/<bundle identifier>/, created on first use.
    static QString caches(Error* error = nullptr);

    // This process's private temporary folder: a fresh folder with an unpredictable name,
    // mode 0700, under $XDG_RUNTIME_DIR when that is ours, else under the caches folder,
    // never a fixed name in the shared /tmp. Made once per process.
    static QString temporaryDirectory(Error* error = nullptr);
    // A new, empty private folder inside temporaryDirectory(); `prefix` starts its name.
    static QString makeTemporaryDirectory(const QString& prefix, Error* error = nullptr);

    // Creates the folder and its parents; existing folders keep their mode.
    static bool ensureDirectory(const QString& path, Error* error = nullptr, int mode = 0755);
};

} // namespace Platform
