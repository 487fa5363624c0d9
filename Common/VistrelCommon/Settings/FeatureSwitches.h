#pragma once

#include <QVariantMap>

// The dictionary of feature switches in the shared store, from switch name to value.
inline constexpr const char* KRVFeatureSwitchesKey = "KRVFeatureSwitchesKey";
// The switches set from the debug menu, read over the release set.
inline constexpr const char* KRVFeatureSwitchOverridesKey = "KRVFeatureSwitchOverridesKey";

// Switch names; each text is the name itself.
inline constexpr const char* KRVFeatureSwitchingAnalyticsOnDevKey =
    "KRVFeatureSwitchingAnalyticsOnDevKey";
inline constexpr const char* KRVFeatureSwitchingPerformanceLoggingKey =
    "KRVFeatureSwitchingPerformanceLoggingKey";
inline constexpr const char* KRVFeatureSwitchingMojaveLibraryKey =
    "KRVFeatureSwitchingMojaveLibraryKey";
inline constexpr const char* KRVFeatureSwitchingConvertToVideoKey =
    "KRVFeatureSwitchingConvertToVideoKey";
inline constexpr const char* KRVFeatureSwitchingLibraryOCRKey = "KRVFeatureSwitchingLibraryOCRKey";
// A text appended to the About box's version line; never part of a release.
inline constexpr const char* KRVFeatureSwitchingBranchNameInAboutBoxKey =
    "KRVFeatureSwitchingBranchNameInAboutBoxKey";

class FeatureSwitches {
public:
    FeatureSwitches() = delete;

    // The values of a release build: five switches.
    static QVariantMap productionSwitches();
};
