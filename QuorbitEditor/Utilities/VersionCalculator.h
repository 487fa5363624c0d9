#pragma once

#include <QString>

// Year-based versions in their short form: "2019.1.8" is "19.1.8".
class VersionCalculator {
public:
    VersionCalculator() = delete;

    // The application's version text.
    static constexpr const char* kApplicationVersion = "2019.1.8";

    // "%d.%@.%@" with the year minus 2000 and the next two components as they stand; a text
    // of fewer than three components is answered unchanged.
    static QString adjustedVersionForYearBasedVersions(const QString& version);
    static QString currentAdjustedVersion();
};
