#pragma once

#include <QString>

namespace Platform {
class UserDefaults;
}

// Brings a user's state from older versions forward, early in every launch: each step runs
// once per user behind a flag in the editor's own preferences, oldest version first; two
// steps run at every launch. No step reports failure: missing older files are skipped and
// file errors ignored.
class PreferencesUpgrader {
public:
    PreferencesUpgrader() = delete;

    // Where the steps read and write; `standard()` is the running editor's.
    struct Context {
        Platform::UserDefaults* own = nullptr;    // the editor's preferences (all flags)
        Platform::UserDefaults* shared = nullptr; // the store both applications share
        QString preferencesFolder;                // where the programs' preference files lie
        QString applicationSupport;               // the editor's application-support folder
        QString caches;                           // the editor's caches folder
        QString makerCaches;                      // the maker's folder of the user's caches
        QString groupContainer;                   // the app-group container's root
        QString themesDirectory; // the tool themes; empty without a shared group folder
        QString autostartFolder; // where login items live
        static Context standard();
    };

    // The flags, in the editor's preferences. "present" flags count as set with any value
    // stored, "bool" flags only when it reads as YES.
    static constexpr const char* kRan11 = "Ran1.1Upgrade";                          // present
    static constexpr const char* kRan33 = "Ran3.3Upgrade";                          // present
    static constexpr const char* kRan40 = "Ran4.0Upgrade";                          // present
    static constexpr const char* kRan402 = "Ran4.0.2Upgrade";                       // present
    static constexpr const char* kRan412 = "Ran4.1.2Upgrade";                       // bool
    static constexpr const char* kRan2018 = "Ran2018_0_0Upgrade";                   // bool
    static constexpr const char* kRan2019 = "Ran2019_0_0Upgrade";                   // bool
    static constexpr const char* kRanGroupContainers = "RanGroupContainersUpgrade"; // present
    // The old launch-at-login helper, switched off at every launch.
    static constexpr const char* kOldLoginItem = "com.korvane.vistrel.VistrelLaunchAtLogin";

    // Every step, in order.
    static void upgradeLegacyPreferences();
    static void upgradeLegacyPreferences(const Context& context);
    // The once-per-bundle copy of an older major version's preferences.
    static void migratePrefsToLatestMajorVersion();

    static void migratePrefsFileTo400(const Context& context);
    static void upgradeFrom100to110(const Context& context);
    static void upgradeFrom110to330(const Context& context);
    static void upgradeFrom330to400(const Context& context);
    static void upgradeFrom400to402(const Context& context);
    static void upgradeFrom411to412(const Context& context);
    static void upgradeFrom412to2018(const Context& context);
    static void upgradeFrom2018to2019(const Context& context);
    static void upgradeFromAppSupportToGroupContainers(const Context& context);
    static void migrateBlacklistedPluginsToSharedPrefs(const Context& context);
};
