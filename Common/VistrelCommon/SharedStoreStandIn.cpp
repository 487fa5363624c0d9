/*
 * Hands out one settings store: the replacement if one is set, otherwise a file-backed store built
 * on first use. The feature-switch check goes through the same choice, so a replacement changes
 * its answers too.
 */
#include "Common/VistrelCommon/SharedStoreStandIn.h"

#include "Platform/Core/Paths.h"

#include <atomic>

namespace {

// Not owned: store() returns it as a reference, so a replacement must outlive its use.
std::atomic<Platform::UserDefaults*> replacement{nullptr};

Platform::UserDefaults& standardStore() {
    static Platform::UserDefaults store(
        Platform::Paths::appGroupContainer() + QStringLiteral("/Vistrel 2019/Preferences/") +
            QLatin1String(Platform::Paths::kAppGroupIdentifier) + QStringLiteral(".plist"),
        Platform::UserDefaults::Sharing::AppGroup);
    return store;
}

} // namespace

Platform::UserDefaults& SharedStoreStandIn::store() {
    if (Platform::UserDefaults* store = replacement.load())
        return *store;
    return standardStore();
}

void SharedStoreStandIn::setStoreForTesting(Platform::UserDefaults* store) {
    replacement.store(store);
}

bool SharedStoreStandIn::isFeatureEnabled(const QString& featureSwitch) {
    const QVariant value = store()
                               .dictionaryForKey(QLatin1String(SharedStoreKeys::kFeatureSwitches))
                               .value(featureSwitch);
    // A switch missing from the dictionary counts as off.
    return value.isValid() && value.toBool();
}
