#pragma once

#include <QString>

// Year-based versions in their short form: "2019.1.8" is "19.1.8".
class VersionCalculator {
public:
    VersionCalculator() = delete;

    // The application's version text.
    static constexpr const char* kApplicationVersion = "2019.1.8";
    // The preference holding the version of the editor's previous run, written when it quits.
    static constexpr const char* kLastLaunchedVersionKey = "lastLaunchedVistrelVersion";

    // "%d.%@.%@" with the year minus 2000 and the next two components as they stand; a text
    // of fewer than three components is answered unchanged.
    static QString adjustedVersionForYearBasedVersions(const QString& version);
    static QString currentAdjustedVersion();

    // Whether the previous run's version (`lastLaunched`, empty when the editor never ran) had
    // another number before the first "." than this one: missing counts as 0.
    static bool firstRunOfNewMajorVersion(const QString& lastLaunched);
    // The same for the version stored in the editor's preferences.
    static bool firstRunOfNewMajorVersion();
};
