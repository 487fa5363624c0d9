#pragma once

#include <QString>

// Dotted version texts compared component by component as whole numbers: a missing
// component is 0 ("1.0" equals "1.0.0") and a component counts by its leading digits
// ("8b" is 8, "beta" is 0).
class VersionCompare {
public:
    VersionCompare() = delete;

    // -1, 0 or 1.
    static int compareToVersion(const QString& receiver, const QString& version);
    static bool versionIsLessThan(const QString& receiver, const QString& version);
    static bool versionIsLessThanOrEqualTo(const QString& receiver, const QString& version);
    static bool versionIsGreaterThan(const QString& receiver, const QString& version);
    static bool versionIsGreaterThanOrEqualTo(const QString& receiver, const QString& version);
    static bool versionIsEqualTo(const QString& receiver, const QString& version);
    // The first components compared.
    static bool majorVersionIsGreaterThan(const QString& receiver, const QString& version);

    // The value of one component: optional blanks and sign, then the leading digits, held to
    // the 32-bit range; 0 without digits.
    static int componentValue(const QString& component);
};
