/*
 * Keeps string choices in a preferences file inside the app-group container. Callers reach it
 * through shared(), which returns the installed store, or else a default built on first need and
 * kept in the same slot. Without a container there is no default and shared() returns null, so
 * callers must check.
 */
#include "Common/VistrelCommon/DeviceChoiceStore.h"

#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"

#include <QDir>

namespace {

std::shared_ptr<DeviceChoiceStore>& installed() {
    static std::shared_ptr<DeviceChoiceStore> store;
    return store;
}

// The outcome of the first call is kept, null included, so the container is looked up once per
// process.
Platform::UserDefaults* appGroupDefaults() {
    static std::unique_ptr<Platform::UserDefaults> defaults = [] {
        std::unique_ptr<Platform::UserDefaults> made;
        const QString container = Platform::Paths::appGroupContainer();
        if (!container.isEmpty())
            made = std::make_unique<Platform::UserDefaults>(
                QDir(container).filePath(QString::fromLatin1(Platform::Paths::kAppGroupIdentifier) +
                                         QStringLiteral(".plist")),
                Platform::UserDefaults::Sharing::AppGroup);
        return made;
    }();
    return defaults.get();
}

} // namespace

DeviceChoiceStore::~DeviceChoiceStore() = default;

std::optional<QString> DeviceChoiceStore::stringForKey(const QString& key) const {
    const QVariant value = m_defaults->objectForKey(key);
    // A stored number, say, gives none rather than its text.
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

// Installing null empties the slot, so the next shared() looks for the default again. A pointer
// from an earlier shared() stays valid only while someone holds the returned store.
std::shared_ptr<DeviceChoiceStore> DeviceChoiceStore::install(std::shared_ptr<DeviceChoiceStore> store) {
    auto previous = std::move(installed());
    installed() = std::move(store);
    return previous;
}
