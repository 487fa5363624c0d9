#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

#include <optional>

namespace Platform {

// A reference inside a keyed archive's object table; only binary property lists hold them.
struct PropertyListUid {
    quint64 value = 0;
    bool operator==(const PropertyListUid&) const = default;
};

enum class PropertyListFormat { Xml, Binary };

// Property lists to and from QVariant values: QVariantMap (string keys), QVariantList,
// QString, QByteArray, bool, integers, doubles, QDateTime and PropertyListUid.
class PropertyList {
public:
    static QByteArray serialize(const QVariant& value, PropertyListFormat format,
                                Error* error = nullptr);
    // Reads either format. Input over Limits::kMaxPropertyListBytes, nested deeper than
    // Limits::kMaxPropertyListNesting or not a property list is an error, never a crash.
    static std::optional<QVariant> parse(const QByteArray& data, Error* error = nullptr,
                                         PropertyListFormat* format = nullptr);

    // Whether `value` holds only property-list kinds, all the way down, nested at most
    // Limits::kMaxPropertyListNesting deep and standing for at most
    // Limits::kMaxPropertyListValues values once every shared list is counted in each place
    // it appears. Shared lists are looked at once, so the answer is quick either way.
    static bool isPropertyListValue(const QVariant& value, Error* error = nullptr);

    static constexpr const char* kErrorDomain = "com.korvane.platform.propertylist";
    enum ErrorCode { InvalidValue = 1, Unreadable = 2, TooLarge = 3, TooDeep = 4 };
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::PropertyListUid)
