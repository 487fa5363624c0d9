#pragma once

#include <QString>

// The maker's cloud services belong to an outside account framework not built yet; until
// then this stand-in keeps the one thing the debug menu needs of it: which environment the
// cloud services use, remembered as the last used one in the editor's preferences.
struct KRVCloudServicesStandIn {
    static constexpr const char* kLastUsedEnvironmentKey = "KRVCloudLastUsedEnvironment";

    // The current environment's identifier; the live one unless another was chosen.
    static QString environment();
    // Switches the cloud services to the environment and remembers it as the last used one.
    static void configureWithEnvironment(const QString& identifier, bool mergingNonReplaced);
};

// The environment identifiers of the outside cloud framework.
inline constexpr const char* KRVEnvironmentDevIdentifer = "KRVEnvironmentDev";
inline constexpr const char* KRVEnvironmentStageIdentifer = "KRVEnvironmentStage";
inline constexpr const char* KRVEnvironmentLiveIdentifer = "KRVEnvironmentLive";
