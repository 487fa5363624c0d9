#pragma once

#include <QMetaType>
#include <QVariantMap>

namespace Platform {

// A dictionary that archives as the mutable dictionary class; a plain QVariantMap archives
// as the immutable one. Readers that keep mutability hand these back.
struct MutableDictionary {
    QVariantMap items;
    bool operator==(const MutableDictionary& other) const = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::MutableDictionary)
