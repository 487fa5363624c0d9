/*
 * Shortens year-based version texts and tells whether the first component changed since the
 * previous run. Both read numbers through VersionCompare::componentValue, so odd text yields a
 * number rather than a failure.
 */
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include "Platform/Core/Format.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QStringList>

QString VersionCalculator::adjustedVersionForYearBasedVersions(const QString& version) {
    const QStringList parts = version.split(QLatin1Char('.'));
    // Further components are dropped: "2019.1.8.3" also gives "19.1.8".
    if (parts.size() < 3)
        return version;
    const qint64 year = static_cast<qint64>(VersionCompare::componentValue(parts.at(0))) - 2000;
    return Platform::format(QStringLiteral("%d.%@.%@"), year, parts.at(1), parts.at(2));
}

QString VersionCalculator::currentAdjustedVersion() {
    return adjustedVersionForYearBasedVersions(QLatin1String(kApplicationVersion));
}

bool VersionCalculator::firstRunOfNewMajorVersion(const QString& lastLaunched) {
    auto major = [](const QString& version) {
        return VersionCompare::componentValue(version.section(QLatin1Char('.'), 0, 0));
    };
    // Any difference counts, a lower number included: 2018 or 2020 against 2019 answers true, and
    // so does an empty text, read as 0.
    return major(lastLaunched) != major(QLatin1String(kApplicationVersion));
}

bool VersionCalculator::firstRunOfNewMajorVersion() {
    return firstRunOfNewMajorVersion(Platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(kLastLaunchedVersionKey)));
}
