#pragma once

#include <QMetaType>

namespace Platform {

// The null object that stands for "nothing" inside collections and for values a class
// archives as an explicit null (an invalid QVariant archives as a nil reference instead).
struct NullValue {
    bool operator==(const NullValue&) const = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::NullValue)
