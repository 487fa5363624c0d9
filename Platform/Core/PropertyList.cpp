#include "Platform/Core/PropertyList.h"

#include "Platform/Core/BinaryPropertyListReader.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/PropertyListGuard.h"

#include <QDateTime>

#include <plist/plist.h>

#include <cmath>
#include <memory>

namespace Platform {

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

Error plistError(int code, const QString& message) {
    return Error{QString::fromLatin1(PropertyList::kErrorDomain), code, message, {}, {}};
}

plist_t toNode(const QVariant& value, int depth, Error* error) {
    if (depth > Limits::kMaxPropertyListNesting) {
        fail(error,
             plistError(PropertyList::TooDeep, QStringLiteral("Property list nested too deeply")));
        return nullptr;
    }
    const int type = value.metaType().id();
    if (value.metaType() == QMetaType::fromType<PropertyListUid>())
        return plist_new_uid(value.value<PropertyListUid>().value);
    switch (type) {
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = toNode(it.value(), depth + 1, error);
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), child);
        }
        return dict.release();
    }
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return toNode(map, depth, error);
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant& item : value.toList()) {
            plist_t child = toNode(item, depth + 1, error);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        // Negative numbers travel as their two's complement, which readers take as signed.
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        const qint64 ms = referenceDate().msecsTo(value.toDateTime());
        const qint64 seconds = static_cast<qint64>(std::floor(static_cast<double>(ms) / 1000.0));
        const qint64 micro = (ms - seconds * 1000) * 1000;
        return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(micro));
    }
    default:
        break;
    }
    fail(error, plistError(PropertyList::InvalidValue,
                           QStringLiteral("A value of type %1 cannot be stored in a property list")
                               .arg(QString::fromLatin1(value.typeName()))));
    return nullptr;
}

std::optional<QVariant> fromNode(plist_t node, int depth, Error* error) {
    if (depth > Limits::kMaxPropertyListNesting) {
        fail(error,
             plistError(PropertyList::TooDeep, QStringLiteral("Property list nested too deeply")));
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, it, &key, &child);
            if (!child) {
                free(key);
                break;
            }
            auto converted = fromNode(child, depth + 1, error);
            const QString name = QString::fromUtf8(key);
            free(key);
            if (!converted) {
                free(it);
                return std::nullopt;
            }
            map.insert(name, *converted);
        }
        free(it);
        return QVariant(map);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(static_cast<qsizetype>(count));
        for (uint32_t i = 0; i < count; ++i) {
            auto converted = fromNode(plist_array_get_item(node, i), depth + 1, error);
            if (!converted)
                return std::nullopt;
            list.append(*converted);
        }
        return QVariant(list);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, static_cast<qsizetype>(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes, static_cast<qsizetype>(length)));
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return QVariant(b != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative numbers are stored as their two's complement.
        return QVariant(static_cast<qlonglong>(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return QVariant(d);
    }
    case PLIST_DATE: {
        int32_t seconds = 0, micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        return QVariant(
            referenceDate().addMSecs(static_cast<qint64>(seconds) * 1000 + micro / 1000));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return QVariant::fromValue(PropertyListUid{v});
    }
    default:
        break;
    }
    fail(error,
         plistError(PropertyList::Unreadable, QStringLiteral("Unknown property-list value")));
    return std::nullopt;
}

} // namespace

QByteArray PropertyList::serialize(const QVariant& value, PropertyListFormat format, Error* error) {
    PlistPtr root(toNode(value, 0, error));
    if (!root)
        return {};
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::Binary) {
        plist_to_bin(root.get(), &out, &length);
    } else {
        plist_to_xml(root.get(), &out, &length);
    }
    if (!out) {
        fail(error, plistError(InvalidValue, QStringLiteral("Could not write the property list")));
        return {};
    }
    QByteArray result(out, static_cast<qsizetype>(length));
    if (format == PropertyListFormat::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return result;
}

std::optional<QVariant> PropertyList::parse(const QByteArray& data, Error* error,
                                            PropertyListFormat* format) {
    if (data.size() > Limits::kMaxPropertyListBytes) {
        fail(error, plistError(TooLarge, QStringLiteral("The property list is too large")));
        return std::nullopt;
    }
    if (data.isEmpty()) {
        fail(error, plistError(Unreadable, QStringLiteral("The property list is empty")));
        return std::nullopt;
    }
    const auto length = static_cast<uint32_t>(data.size());
    const bool binary = plist_is_binary(data.constData(), length) != 0;
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    // libplist recurses once per nesting level and overflows the stack on hostile input, so
    // binary data never reaches it and XML only after a depth check.
    if (binary) {
        QString problem;
        auto value =
            BinaryPropertyListReader::read(data, Limits::kMaxPropertyListNesting, &problem);
        if (!value)
            fail(error, plistError(Unreadable,
                                   QStringLiteral("The data is not a property list: ") + problem));
        return value;
    }
    const QString problem = PropertyListGuard::checkXml(data, Limits::kMaxPropertyListNesting);
    if (!problem.isEmpty()) {
        fail(error, plistError(Unreadable, QStringLiteral("The data is not a property list: ") +
                                               problem));
        return std::nullopt;
    }
    plist_t node = nullptr;
    plist_from_xml(data.constData(), length, &node);
    PlistPtr root(node);
    if (!root) {
        fail(error, plistError(Unreadable, QStringLiteral("The data is not a property list")));
        return std::nullopt;
    }
    return fromNode(root.get(), 0, error);
}

bool PropertyList::isPropertyListValue(const QVariant& value) {
    return static_cast<bool>(PlistPtr(toNode(value, 0, nullptr)));
}

} // namespace Platform
