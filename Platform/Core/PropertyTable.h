#pragma once

#include "Platform/Core/Object.h"

#include <QHash>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>

namespace Platform {

// The keys of one model class, each with a getter and a setter on QVariant, and which keys
// depend on which. A class builds its table once (a function-local static in its
// propertyTable() override, starting from its base class's table) and every object of the
// class shares it.
class PropertyTable {
public:
    using Getter = std::function<QVariant(const Object& object)>;
    // Receives a value already converted to the property's kind.
    using Setter = std::function<void(Object& object, const QVariant& value)>;
    // Converts `value` to the property's kind; false when it is of another kind.
    using Converter = std::function<bool(const QVariant& value, QVariant* converted)>;

    struct Property {
        QString key;
        // Invalid for a property that takes any value.
        QMetaType type;
        Getter get;
        Setter set; // empty for a read-only key
        Converter convert;
        // The setter brackets its change itself, so setValue does not.
        bool notifiesItself = false;
        // keysAffectedBy(key), kept here for the setter's path.
        QStringList affected;
    };

    PropertyTable() = default;

    // A plain getter/setter pair of class T. Values of other kinds are refused, except that
    // numbers convert among each other; a null value is accepted only by object and
    // any-value properties.
    template <typename T, typename G, typename S>
    PropertyTable& add(const QString& key, G (T::*getter)() const, void (T::*setter)(S)) {
        using V = std::decay_t<G>;
        static_assert(std::is_same_v<V, std::decay_t<S>>, "getter and setter disagree");
        Property p = makeProperty<V>(key);
        p.get = [getter](const Object& o) { return wrap<V>((static_cast<const T&>(o).*getter)()); };
        p.set = [setter](Object& o, const QVariant& v) {
            (static_cast<T&>(o).*setter)(unwrap<V>(v));
        };
        return insert(std::move(p));
    }
    template <typename T, typename G>
    PropertyTable& addReadOnly(const QString& key, G (T::*getter)() const) {
        using V = std::decay_t<G>;
        Property p = makeProperty<V>(key);
        p.get = [getter](const Object& o) { return wrap<V>((static_cast<const T&>(o).*getter)()); };
        return insert(std::move(p));
    }
    // A property of kind V given by closures (for values kept in containers).
    template <typename V> PropertyTable& add(const QString& key, Getter getter, Setter setter) {
        Property p = makeProperty<V>(key);
        p.get = std::move(getter);
        p.set = std::move(setter);
        return insert(std::move(p));
    }

    // Marks a key whose setter reports its own changes (with will/didChangeValueForKey).
    PropertyTable& setNotifiesItself(const QString& key);

    // Changes of any of `affectingKeys` are also changes of `key` for its observers.
    PropertyTable& addDependency(const QString& key, const QStringList& affectingKeys);

    const Property* find(const QString& key) const;
    // The keys whose value changes when `key` changes, dependencies followed through.
    const QStringList& keysAffectedBy(const QString& key) const;
    QStringList keys() const;

    // Whether `value` is of the kind of a property of type `type` (numbers convert).
    static bool convertTo(QMetaType type, const QVariant& value, QVariant* converted);

private:
    template <typename V> static QVariant wrap(const V& value) {
        if constexpr (std::is_same_v<V, QVariant>)
            return value;
        else if constexpr (isObjectPointer<V>())
            return toVariant(value);
        else
            return QVariant::fromValue(value);
    }
    template <typename V> static V unwrap(const QVariant& value) {
        if constexpr (std::is_same_v<V, QVariant>)
            return value;
        else if constexpr (isObjectPointer<V>())
            return objectFromVariantAs<typename V::element_type>(value);
        else
            return value.value<V>();
    }
    template <typename V> static constexpr bool isObjectPointer() {
        if constexpr (requires { typename V::element_type; })
            return std::is_same_v<V, std::shared_ptr<typename V::element_type>> &&
                   std::is_base_of_v<Object, typename V::element_type>;
        else
            return false;
    }
    template <typename V> static Property makeProperty(const QString& key) {
        Property p;
        p.key = key;
        if constexpr (std::is_same_v<V, QVariant>) {
            p.convert = [](const QVariant& v, QVariant* out) {
                *out = v;
                return true;
            };
        } else if constexpr (isObjectPointer<V>()) {
            p.type = QMetaType::fromType<ObjectRef>();
            p.convert = [](const QVariant& v, QVariant* out) {
                const bool holdsObject = v.metaType() == QMetaType::fromType<ObjectRef>();
                ObjectRef object = objectFromVariant(v);
                if (!v.isValid() || (holdsObject && !object)) {
                    *out = toVariant(nullptr);
                    return true;
                }
                if (!object || !std::dynamic_pointer_cast<typename V::element_type>(object))
                    return false;
                *out = v;
                return true;
            };
        } else {
            p.type = QMetaType::fromType<V>();
            const QMetaType type = p.type;
            p.convert = [type](const QVariant& v, QVariant* out) {
                return convertTo(type, v, out);
            };
        }
        return p;
    }
    PropertyTable& insert(Property property);

    QHash<QString, std::shared_ptr<const Property>> m_properties;
    // key -> keys that depend on it, closed under dependency.
    QHash<QString, QStringList> m_affected;
};

} // namespace Platform
