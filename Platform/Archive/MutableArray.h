#pragma once

#include <QMetaType>
#include <QVariantList>

namespace Platform {

// A list that archives as the mutable array class; a plain QVariantList archives as the
// immutable one. Readers that keep mutability hand these back.
struct MutableArray {
    QVariantList items;
    bool operator==(const MutableArray& other) const = default;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::MutableArray)
