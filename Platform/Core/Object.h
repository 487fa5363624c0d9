#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

namespace Platform {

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
