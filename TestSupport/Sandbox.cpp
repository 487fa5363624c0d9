/*
 * Redirects the process through its environment alone, so only what reads these variables
 * afterwards, child processes included, lands in the new tree.
 */
#include "TestSupport/Sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace TestSupport {

void enterSandbox() {
    // Set at the end of the first run and inherited, so a child process keeps its parent's folder.
    if (std::getenv("VISTREL_TEST_SANDBOX"))
        return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vistrel-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path from here on.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const std::string root = pattern;
    struct Folder {
        const char* variable;
        const char* name;
    };
    for (const Folder& f :
         {Folder{"HOME", "home"}, Folder{"XDG_CONFIG_HOME", "home/.config"},
          Folder{"XDG_DATA_HOME", "home/.local/share"}, Folder{"XDG_CACHE_HOME", "home/.cache"},
          Folder{"XDG_STATE_HOME", "home/.local/state"}, Folder{"XDG_RUNTIME_DIR", "runtime"}}) {
        std::string path = root + "/" + f.name;
        std::string partial;
        for (size_t i = 1; i <= path.size(); ++i) {
            // mkdir makes one level at a time, so each prefix ending before a slash is made first:
            // root, root/home, then root/home/.config. Prefixes that exist already fail with
            // EEXIST, which is ignored.
            if (i == path.size() || path[i] == '/') {
                partial = path.substr(0, i);
                ::mkdir(partial.c_str(), 0700);
            }
        }
        ::setenv(f.variable, path.c_str(), 1);
    }
    ::setenv("VISTREL_TEST_SANDBOX", root.c_str(), 1);
    ::setenv("VISTREL_REACHABLE_HOSTS", "127.0.0.1,localhost,::1", 1);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace TestSupport
