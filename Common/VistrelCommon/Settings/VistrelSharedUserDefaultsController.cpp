/*
 * Exposes the settings store as a key-value object, so that a path beginning with "values" reaches
 * the store's keys. Reads and writes of undeclared keys pass through to the store, but an observed
 * key is read from a cached value instead. A store notification travels through the observer
 * callback to the main queue, where show() compares the store with the cache and swaps the cached
 * value inside a change notification. Cache entry and observer token are made when observation of
 * a key begins and dropped when it ends.
 */
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaultsController.h"

#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/PropertyTable.h"

#include <QHash>

#include <map>

namespace {

// The store's keys as the keys of an object. While a key is observed its last value is kept
// here, so that observers learn the value before a change as well as after it.
class SharedDefaultsValues : public Platform::Object {
public:
    explicit SharedDefaultsValues(VistrelSharedUserDefaults& defaults) : m_defaults(defaults) {}

    QString className() const override { return QStringLiteral("SharedDefaultsValues"); }

protected:
    QVariant valueForUndefinedKey(const QString& key, Platform::Error*) const override {
        const auto shown = m_shown.constFind(key);
        // The cached value wins while there is one, so a store that has already changed still
        // reads as the old value until show() announces the change.
        return shown != m_shown.constEnd() ? *shown : m_defaults.objectForKey(key);
    }

    bool setValueForUndefinedKey(const QVariant& value, const QString& key,
                                 Platform::Error* error) override {
        // The cache is left alone here: an observed key catches up when the store's notification
        // reaches show().
        return m_defaults.setObject(value, key, error);
    }

    void observationOfKeyBegan(const QString& key) override {
        // Cached before the observer is added, so that show() finds an entry to compare with from
        // the first notification on.
        m_shown.insert(key, m_defaults.objectForKey(key));
        // Weak, because a call queued on the main queue can run after this object is gone.
        std::weak_ptr<Object> weak = weak_from_this();
        m_tokens.insert_or_assign(key, m_defaults.addObserver(key, [weak, key](const auto&) {
            auto show = [weak, key] {
                if (auto self = std::static_pointer_cast<SharedDefaultsValues>(weak.lock()))
                    self->show(key);
            };
            if (Platform::DispatchQueue::main()->isCurrent())
                show();
            else
                Platform::DispatchQueue::main()->async(show);
        }));
    }

    void observationOfKeyEnded(const QString& key) override {
        m_tokens.erase(key);
        m_shown.remove(key);
    }

private:
    void show(const QString& key) {
        // A call queued before the observation ended can arrive after it; going on would put back
        // an entry for a key that is no longer observed.
        if (!m_shown.contains(key))
            return;
        const QVariant now = m_defaults.objectForKey(key);
        // Validity is compared as well, so that a missing value and a present one count as
        // different even where they compare equal.
        if (now == m_shown.value(key) && now.isValid() == m_shown.value(key).isValid())
            return;
        changeValueForKey(key, [&] { m_shown.insert(key, now); });
    }

    // Held by reference: the store must outlive this object.
    VistrelSharedUserDefaults& m_defaults;
    QHash<QString, QVariant> m_shown;
    std::map<QString, Platform::ObserverToken> m_tokens;
};

} // namespace

std::shared_ptr<VistrelSharedUserDefaultsController>
VistrelSharedUserDefaultsController::sharedUserDefaultsController() {
    static const auto controller = std::make_shared<VistrelSharedUserDefaultsController>(
        VistrelSharedUserDefaults::standardUserDefaults());
    return controller;
}

VistrelSharedUserDefaultsController::VistrelSharedUserDefaultsController(
    VistrelSharedUserDefaults& defaults)
    : m_defaults(defaults), m_values(std::make_shared<SharedDefaultsValues>(defaults)) {}

VistrelSharedUserDefaultsController::~VistrelSharedUserDefaultsController() = default;

QString VistrelSharedUserDefaultsController::className() const {
    return QStringLiteral("VistrelSharedUserDefaultsController");
}

const Platform::PropertyTable& VistrelSharedUserDefaultsController::propertyTable() const {
    // Built on the first call and shared by all instances, so its entries must not depend on one
    // instance's state.
    static const Platform::PropertyTable table = [this] {
        Platform::PropertyTable t = Object::propertyTable();
        t.addReadOnly(QStringLiteral("values"), &VistrelSharedUserDefaultsController::values);
        return t;
    }();
    return table;
}
