/*
 * Keeps the chosen environment as one string in the standard user defaults, written and read under
 * the same key.
 */
#include "QuorbitEditor/Debugging/CloudServicesStandIn.h"

#include "Platform/Core/UserDefaults.h"

QString KRVCloudServicesStandIn::environment() {
    const QString stored = Platform::UserDefaults::standardUserDefaults().stringForKey(
        QString::fromLatin1(kLastUsedEnvironmentKey));
    // A missing entry and an empty one both count as live.
    return stored.isEmpty() ? QString::fromLatin1(KRVEnvironmentLiveIdentifer) : stored;
}

void KRVCloudServicesStandIn::configureWithEnvironment(const QString& identifier, bool) {
    Platform::UserDefaults::standardUserDefaults().setObject(
        identifier, QString::fromLatin1(kLastUsedEnvironmentKey));
}
