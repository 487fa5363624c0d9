#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QIODevice>
#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <cstdint>

#include <functional>
#include <optional>

namespace Platform {

// A reference inside a keyed archive's object table; only binary property lists hold them.
struct PropertyListUid {
    quint64 value = 0;
    bool operator==(const PropertyListUid&) const = default;
};

// Bytes the binary writer asks for only when it reaches them, straight into its output, so a
// large block (a picture's uncompressed rows) never has an encoded copy in memory. `write`
// puts exactly `size` bytes into the device and answers false when it cannot. Only the
// binary writer takes it; it is written as the data it stands for.
struct PropertyListStreamedData {
    qint64 size = 0;
    std::function<bool(QIODevice&)> write;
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
    // With `dropped`, an XML dictionary entry whose value is well-formed but unreadable (a
    // date, number or data that does not read) is left out and described there, and the rest
    // is read; without it such a value makes the whole input unreadable.
    static std::optional<QVariant> parse(const QByteArray& data, Error* error = nullptr,
                                         PropertyListFormat* format = nullptr,
                                         QStringList* dropped = nullptr);

    // Whether `value` holds only property-list kinds, all the way down, nested at most
    // Limits::kMaxPropertyListNesting deep and standing for at most
    // Limits::kMaxPropertyListValues values once every shared list is counted in each place
    // it appears. Shared lists are looked at once, so the answer is quick either way.
    static bool isPropertyListValue(const QVariant& value, Error* error = nullptr);
    // How many values `value` stands for, counted as isPropertyListValue counts them, when
    // it sits `depth` containers deep in a property list; none, with `error` set, for a value
    // that holds other kinds or would nest too deeply there. For writers that weigh their
    // own form of a list and hold a few values of it as QVariants.
    static std::optional<std::int64_t> valueCount(const QVariant& value, int depth,
                                                  Error* error = nullptr);

    static constexpr const char* kErrorDomain = "com.korvane.platform.propertylist";
    enum ErrorCode { InvalidValue = 1, Unreadable = 2, TooLarge = 3, TooDeep = 4 };
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::PropertyListUid)
Q_DECLARE_METATYPE(Platform::PropertyListStreamedData)
