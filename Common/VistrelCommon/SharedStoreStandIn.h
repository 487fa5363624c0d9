#pragma once

#include "Platform/Core/UserDefaults.h"

#include <QString>

// The few keys of the shared settings store that the helpers, the GIF and help code and the
// milestones read, and the store itself, until the shared-store class takes these over: it
// owns the same file and the full key table.
namespace SharedStoreKeys {
inline constexpr const char* kDownsizeRetina = "downsizeRetina";
inline constexpr const char* kConnectFriendlyName = "krvConnectFriendlyName";
inline constexpr const char* kFeatureSwitches = "KRVFeatureSwitchesKey";
inline constexpr const char* kPerformanceLoggingSwitch = "KRVFeatureSwitchingPerformanceLoggingKey";
// The framework's own string table.
inline constexpr const char* kStringTable = "VistrelCommon";
} // namespace SharedStoreKeys

// Stand-in for the shared settings store: the app-group store at
// <container>/Vistrel 2019/Preferences/<group>.plist, opened on first use. Tests put a store
// of their own in its place.
class SharedStoreStandIn {
public:
    SharedStoreStandIn() = delete;

    static Platform::UserDefaults& store();
    // Replaces the store for the rest of the process (none restores the standard one).
    static void setStoreForTesting(Platform::UserDefaults* store);

    // The value of a switch of the feature-switch dictionary.
    static bool isFeatureEnabled(const QString& featureSwitch);
};
