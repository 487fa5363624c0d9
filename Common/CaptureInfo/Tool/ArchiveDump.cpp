/*
 * Turns the bytes of a property list into a JSON tree. toJson parses the data, tells from the
 * root's keys whether it is a keyed archive, and gives a Walker the object table, or an empty one
 * otherwise. From there value and reference call each other: value handles inline data and
 * containers, and reference follows a UID into the table. The record of expanded entries lasts for
 * the whole dump, so the order of the walk decides where an entry appears in full.
 */
#include "Common/CaptureInfo/Tool/ArchiveDump.h"

#include "Platform/Core/PropertyList.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace ArchiveDump {

namespace {

using Platform::PropertyListUid;

bool isUid(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<PropertyListUid>();
}

QJsonValue scalar(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return QJsonValue(value.toLongLong());
    case QMetaType::ULongLong:
        // Goes through double because the upper half of the unsigned range does not fit a signed
        // 64-bit integer. Above 2^53 digits can be lost: 9007199254740993 becomes
        // 9007199254740992.
        return QJsonValue(double(value.toULongLong()));
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QJsonObject{
            {QStringLiteral("$data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{
            {QStringLiteral("$date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    default:
        return QJsonValue();
    }
}

// Walks the object table of one archive, each entry expanded once.
class Walker {
public:
    explicit Walker(QVariantList objects) : m_objects(std::move(objects)) {}

    QJsonValue reference(quint64 uid) {
        // Entry 0 holding "$null" becomes JSON null each time and is never marked as expanded.
        // With an empty table this test fails and the next one reports a bad reference.
        if (uid == 0 && m_objects.value(0).toString() == QLatin1String("$null"))
            return QJsonValue();
        if (uid >= quint64(m_objects.size()))
            return QJsonObject{{QStringLiteral("$badRef"), QJsonValue(qint64(uid))}};
        if (m_expanded.contains(uid))
            return QJsonObject{{QStringLiteral("$ref"), QJsonValue(qint64(uid))}};
        // Marked before the entry is walked, so that a cycle ends: if entry 5 refers to itself,
        // the inner reference reads {"$ref": 5} instead of recursing forever.
        m_expanded.insert(uid);
        const QVariant entry = m_objects[qsizetype(uid)];
        // Strings, numbers and other entries that are not dictionaries come back bare, without a
        // "$uid".
        if (entry.metaType() != QMetaType::fromType<QVariantMap>())
            return value(entry, false);
        QJsonObject object;
        object.insert(QStringLiteral("$uid"), qint64(uid));
        const QVariantMap map = entry.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // The class name is looked up directly, not through reference, so each object shows it
            // even when many share one class entry. A class index beyond the table gives an empty
            // name.
            if (it.key() == QLatin1String("$class") && isUid(*it)) {
                const QVariantMap classEntry =
                    m_objects.value(qsizetype(it->value<PropertyListUid>().value)).toMap();
                object.insert(QStringLiteral("$class"),
                              classEntry.value(QStringLiteral("$classname")).toString());
                continue;
            }
            object.insert(it.key(), value(*it, true));
        }
        return object;
    }

    // `inObject`: the value sits inline in an object's entry, as plain archive values do.
    QJsonValue value(const QVariant& value, bool inObject) {
        if (isUid(value))
            return reference(value.value<PropertyListUid>().value);
        if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            QJsonArray array;
            for (const QVariant& item : value.toList())
                array.append(this->value(item, false));
            return array;
        }
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            QJsonObject object;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                object.insert(it.key(), this->value(*it, false));
            return object;
        }
        const QJsonValue plain = scalar(value);
        return inObject ? QJsonValue(QJsonObject{{QStringLiteral("$plain"), plain}}) : plain;
    }

private:
    QVariantList m_objects;
    QSet<quint64> m_expanded;
};

} // namespace

std::optional<QJsonValue> toJson(const QByteArray& data, Platform::Error* error) {
    const auto parsed = Platform::PropertyList::parse(data, error);
    if (!parsed)
        return std::nullopt;
    // toMap gives an empty map when the root is no dictionary, so the lookups below simply find
    // nothing.
    const QVariantMap root = parsed->toMap();
    const bool keyed =
        parsed->metaType() == QMetaType::fromType<QVariantMap>() &&
        root.value(QStringLiteral("$archiver")).metaType() == QMetaType::fromType<QString>() &&
        root.value(QStringLiteral("$objects")).metaType() == QMetaType::fromType<QVariantList>();
    Walker walker(keyed ? root.value(QStringLiteral("$objects")).toList() : QVariantList());
    if (!keyed)
        return walker.value(*parsed, false);
    QJsonObject top;
    const QVariantMap topEntries = root.value(QStringLiteral("$top")).toMap();
    // One walker serves all top entries, in key order; an object named by two of them is shown in
    // full under the first.
    for (auto it = topEntries.cbegin(); it != topEntries.cend(); ++it)
        top.insert(it.key(), walker.value(*it, false));
    return QJsonObject{
        {QStringLiteral("$archiver"), root.value(QStringLiteral("$archiver")).toString()},
        {QStringLiteral("$version"),
         QJsonValue(root.value(QStringLiteral("$version")).toLongLong())},
        {QStringLiteral("$top"), top}};
}

} // namespace ArchiveDump
