/*
 * Supplies the root class's default name and text, and carries object references into and out of
 * QVariant.
 */
#include "Platform/Core/Object.h"

namespace Platform {

Object::~Object() = default;

QString Object::className() const {
    return QStringLiteral("NSObject");
}

bool Object::isKindOfClass(const QString& name) const {
    // Knows only the object's own class name and the root's; a class with others in between must
    // override this to answer for them.
    return name == className() || name == QLatin1String("NSObject");
}

QString Object::description() const {
    return QStringLiteral("<%1: 0x%2>")
        .arg(className())
        .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

QVariant toVariant(const ObjectRef& object) {
    return QVariant::fromValue(object);
}

ObjectRef objectFromVariant(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<ObjectRef>())
        return {};
    return value.value<ObjectRef>();
}

void registerObjectMetaType() {
    qRegisterMetaType<ObjectRef>("Platform::ObjectRef");
}

} // namespace Platform
