#pragma once

#include <QMetaType>
#include <QVariant>

namespace Platform {

// Whether a variant of this type holds a number of any C++ width (bool excluded), as
// values from property lists, settings and controls may arrive in any of them.
inline bool isNumberType(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

inline bool isNumber(const QVariant& value) {
    return isNumberType(value.metaType());
}

} // namespace Platform
