#pragma once

#include <QMetaType>
#include <QVariant>

namespace Platform {

// The values a controller's selection answers instead of a value: nothing selected, the
// selected objects disagree, or a selected object has no such key. Bindings show them as
// their placeholders.
enum class KeyValueMarker { NoSelection, MultipleValues, NotApplicable };

QVariant markerValue(KeyValueMarker marker);
bool isMarker(const QVariant& value);
bool isMarker(const QVariant& value, KeyValueMarker marker);

} // namespace Platform

Q_DECLARE_METATYPE(Platform::KeyValueMarker)
