/*
 * Keeps a class's properties by key together with a dependency relation that is held transitively
 * closed. Each property also carries its own copy of the keys it affects, so insert() and
 * addDependency() both keep that copy in step with m_affected. Properties are shared as const, and
 * a change replaces the entry with an altered copy, which leaves other tables holding the same
 * entry untouched.
 */
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/VariantKinds.h"

namespace Platform {

PropertyTable& PropertyTable::insert(Property property) {
    // The key is copied out because property is moved from below. Dependencies declared before the
    // property are picked up here.
    const QString key = property.key;
    property.affected = m_affected.value(key);
    m_properties.insert(key, std::make_shared<const Property>(std::move(property)));
    return *this;
}

PropertyTable& PropertyTable::setNotifiesItself(const QString& key) {
    const auto it = m_properties.find(key);
    if (it != m_properties.end()) {
        auto changed = std::make_shared<Property>(*it.value());
        changed->notifiesItself = true;
        it.value() = std::move(changed);
    }
    return *this;
}

PropertyTable& PropertyTable::addDependency(const QString& key, const QStringList& affectingKeys) {
    for (const QString& affecting : affectingKeys) {
        QStringList& list = m_affected[affecting];
        if (!list.contains(key))
            list.append(key);
    }
    // Close the relation: whatever depends on `key` also depends on what `key` depends on.
    bool grew = true;
    // With a -> [b] and b -> [c], a pass extends a to [b, c]. Passes repeat until one adds
    // nothing; the test against it.key() stops a cycle from listing a key under itself through
    // other keys.
    while (grew) {
        grew = false;
        for (auto it = m_affected.begin(); it != m_affected.end(); ++it) {
            // A copy, since the loop appends to it.value() while walking this list.
            const QStringList direct = it.value();
            for (const QString& dependent : direct) {
                const auto further = m_affected.constFind(dependent);
                if (further == m_affected.constEnd())
                    continue;
                for (const QString& next : further.value()) {
                    if (next != it.key() && !it.value().contains(next)) {
                        it.value().append(next);
                        grew = true;
                    }
                }
            }
        }
    }
    for (auto it = m_properties.begin(); it != m_properties.end(); ++it) {
        const QStringList affected = m_affected.value(it.key());
        if (affected != it.value()->affected) {
            auto changed = std::make_shared<Property>(*it.value());
            changed->affected = affected;
            it.value() = std::move(changed);
        }
    }
    return *this;
}

const PropertyTable::Property* PropertyTable::find(const QString& key) const {
    const auto it = m_properties.constFind(key);
    return it == m_properties.constEnd() ? nullptr : it.value().get();
}

const QStringList& PropertyTable::keysAffectedBy(const QString& key) const {
    // Gives the returned reference something lasting to point at when nothing depends on the key.
    static const QStringList none;
    const auto it = m_affected.constFind(key);
    return it == m_affected.constEnd() ? none : it.value();
}

QStringList PropertyTable::keys() const {
    QStringList result = m_properties.keys();
    result.sort();
    return result;
}

bool PropertyTable::convertTo(QMetaType type, const QVariant& value, QVariant* converted) {
    if (value.metaType() == type) {
        *converted = value;
        return true;
    }
    // Numbers are the one case where kinds may differ; a failed conversion leaves *converted
    // untouched.
    if (isNumberType(type) && isNumberType(value.metaType())) {
        QVariant v = value;
        if (!v.convert(type))
            return false;
        *converted = v;
        return true;
    }
    return false;
}

} // namespace Platform
