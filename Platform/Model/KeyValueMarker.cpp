/*
 * Wraps a KeyValueMarker in a QVariant and recognises it by its exact meta type, so a plain
 * integer never matches.
 */
#include "Platform/Model/KeyValueMarker.h"

namespace Platform {

QVariant markerValue(KeyValueMarker marker) {
    return QVariant::fromValue(marker);
}

bool isMarker(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<KeyValueMarker>();
}

bool isMarker(const QVariant& value, KeyValueMarker marker) {
    return isMarker(value) && value.value<KeyValueMarker>() == marker;
}

} // namespace Platform
