#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/KeyValueChange.h"
#include "Platform/Core/ObserverToken.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

namespace Platform {

class PropertyTable;

inline constexpr const char* kKeyValueErrorDomain = "com.korvane.vistrel.KeyValueCoding";
enum KeyValueError : int {
    KeyValueUndefinedKey = 1,
    KeyValueWrongKind = 2,
    KeyValueReadOnlyKey = 3,
    // A key path passes through a value that is neither an object nor a dictionary.
    KeyValueNotTraversable = 4,
};

// The root of the model classes. Archiving and key-value observation build on it, so every
// model object has one identity (its address), a class name that archives store, and a
// place in a QVariant beside property-list values.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The name archives write and the class registry resolves; subclasses return their
    // own class name exactly as it is spelt in stored files.
    virtual QString className() const;

    // Whether this object is of the named class or derives from it.
    virtual bool isKindOfClass(const QString& name) const;

    // A short text for logs and "%@" formats.
    virtual QString description() const;

    // Key-value coding. The keys are those of the class's property table; an unknown key,
    // a read-only key or a value of the wrong kind is refused with an error (logged when
    // the caller passes no `error`) and changes nothing. setValue tells observers.
    virtual const PropertyTable& propertyTable() const;
    QVariant valueForKey(const QString& key, Error* error = nullptr) const;
    bool setValue(const QVariant& value, const QString& key, Error* error = nullptr);
    // Dotted paths through objects and dictionaries ("toolData.3.strokeColor"). Setting
    // inside a dictionary sets the whole dictionary on the object that holds it (so its
    // observers hear of it), creating missing inner dictionaries; reading through a missing
    // value gives an invalid variant, and through a list the list of its elements' values.
    QVariant valueForKeyPath(const QString& keyPath, Error* error = nullptr) const;
    bool setValueForKeyPath(const QVariant& value, const QString& keyPath, Error* error = nullptr);

    // Brackets a change of `key` made outside setValue; pairs nest. Keys that depend on
    // `key` are reported too.
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);
    // will, change, did.
    template <typename F> void changeValueForKey(const QString& key, F&& change) {
        willChangeValueForKey(key);
        change();
        didChangeValueForKey(key);
    }

    // Key-value observation, delivered synchronously on the thread that changes the
    // object; an object is observed and changed on one thread at a time (the main thread
    // for everything in a document). Only setValue and the will/did brackets notify: a
    // class whose plain setters must notify calls changeValueForKey in them and marks the
    // key setNotifiesItself in its table. A key path observes
    // every object along it: a change of an inner object is reported, and replacing an
    // intermediate object moves the observation to the new one. An observer removed during
    // delivery is not called again, not even for the change being delivered.
    ObserverToken observe(const QString& keyPath, KeyValueObservingOptions options,
                          KeyValueObserver handler);
    // The same, registered under an observer's identity and kept until removed by it (the
    // form objects use when another object asks them to report their changes).
    void addObserver(const void* observer, const QString& keyPath, KeyValueObservingOptions options,
                     KeyValueObserver handler);
    // Removes the observer's most recent registration for the key path; false when there
    // was none.
    bool removeObserver(const void* observer, const QString& keyPath);
    // removeObserver that logs instead of failing when the observer was not registered.
    void safeRemoveObserver(const void* observer, const QString& keyPath);
    int observationCount() const;

protected:
    // Keys outside the property table end here: by default an undefined-key error.
    virtual QVariant valueForUndefinedKey(const QString& key, Error* error) const;
    virtual bool setValueForUndefinedKey(const QVariant& value, const QString& key, Error* error);
    // The first observer of `key` arrived / the last one left; for objects that pass on
    // the changes of others.
    virtual void observationOfKeyBegan(const QString& key);
    virtual void observationOfKeyEnded(const QString& key);

private:
    friend struct KeyValueAccess;
    struct Observation;
    std::shared_ptr<Observation> m_observation;
};

using ObjectRef = std::shared_ptr<Object>;
using WeakObjectRef = std::weak_ptr<Object>;

// QVariant holding an object, and the way back. A variant that holds no object, or an object
// of another type, gives null.
QVariant toVariant(const ObjectRef& object);
ObjectRef objectFromVariant(const QVariant& value);

template <typename T> std::shared_ptr<T> objectFromVariantAs(const QVariant& value) {
    return std::dynamic_pointer_cast<T>(objectFromVariant(value));
}

// Registers ObjectRef with Qt's meta-type system; called once by every program at start-up.
void registerObjectMetaType();

} // namespace Platform

Q_DECLARE_METATYPE(Platform::ObjectRef)
