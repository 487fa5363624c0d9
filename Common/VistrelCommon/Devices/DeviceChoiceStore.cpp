/*
 * Keeps device choices in VistrelSharedUserDefaults. Callers reach it through shared(), which
 * returns the installed store, or else a default made on first need and kept in the same slot.
 * Reads and writes go straight to the preferences, with no copy held here.
 */
#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"

#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

namespace {

std::shared_ptr<DeviceChoiceStore>& installed() {
    static std::shared_ptr<DeviceChoiceStore> store;
    return store;
}

// The address of a reference is never null, so shared() here finds or makes a store.
Platform::UserDefaults* appGroupDefaults() {
    return &VistrelSharedUserDefaults::standardUserDefaults();
}

} // namespace

DeviceChoiceStore::~DeviceChoiceStore() = default;

std::optional<QString> DeviceChoiceStore::stringForKey(const QString& key) const {
    const QVariant value = m_defaults->objectForKey(key);
    // A value of another type counts as no choice and is not converted.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void DeviceChoiceStore::setString(const QString& value, const QString& key) {
    m_defaults->setObject(value, key);
}

void DeviceChoiceStore::removeObjectForKey(const QString& key) {
    m_defaults->removeObjectForKey(key);
}

DeviceChoiceStore* DeviceChoiceStore::shared() {
    if (auto& store = installed())
        return store.get();
    if (Platform::UserDefaults* defaults = appGroupDefaults()) {
        installed() = std::make_shared<DeviceChoiceStore>(*defaults);
        return installed().get();
    }
    return nullptr;
}

std::shared_ptr<DeviceChoiceStore>
DeviceChoiceStore::install(std::shared_ptr<DeviceChoiceStore> store) {
    // Moving out leaves the slot null until the next line fills it.
    auto previous = std::move(installed());
    installed() = std::move(store);
    return previous;
}
