#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class UserDefaults;
}

// The shared preferences in which the chosen microphone and camera are kept, so that the
// editor and the capture helper see the same choice: by default the shared store of both
// applications (VistrelSharedUserDefaults); tests install a store of their own.
class DeviceChoiceStore {
public:
    explicit DeviceChoiceStore(Platform::UserDefaults& defaults) : m_defaults(&defaults) {}
    virtual ~DeviceChoiceStore();

    virtual std::optional<QString> stringForKey(const QString& key) const;
    virtual void setString(const QString& value, const QString& key);
    virtual void removeObjectForKey(const QString& key);

    // The store in use, or null while it is unavailable (writes are then skipped).
    static DeviceChoiceStore* shared();
    static std::shared_ptr<DeviceChoiceStore> install(std::shared_ptr<DeviceChoiceStore> store);

private:
    Platform::UserDefaults* m_defaults;
};
