/*
 * Turns the server description and the version range into compact JSON and back. Decoding fails
 * only when the bytes do not parse or the root is no object; a missing or wrongly typed member
 * falls back to Qt's default, an empty string, an empty list or 0. Each encoder and its decoder
 * repeat the same key strings, so a key changed in one must change in the other.
 */
#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A value that is no array gives an empty list. An item that is no string is kept as an empty
// string, so positions and length match the array.
QStringList strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        out.append(item.toString());
    return out;
}

std::optional<QJsonObject> objectOf(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray KRVConnectServerInfo::encodeToJSONData() const {
    // A QSet has no fixed order, so the names are sorted to make equal sets encode to the same
    // bytes.
    QStringList applications(supportedApplications.begin(), supportedApplications.end());
    applications.sort();
    QJsonObject object{
        {QStringLiteral("HostName"), hostName},
        {QStringLiteral("ServiceId"), serviceID},
        {QStringLiteral("FriendlyName"), friendlyName},
        {QStringLiteral("SupportedApplications"), QJsonArray::fromStringList(applications)},
        {QStringLiteral("MaximumImageDimension"), maximumImageDimension},
        {QStringLiteral("Platform"), platform},
        {QStringLiteral("MachineType"), machineType},
        {QStringLiteral("IPAddresses"), QJsonArray::fromStringList(ipAddresses)},
        {QStringLiteral("HostNames"), QJsonArray::fromStringList(hostNames)},
        {QStringLiteral("Port"), static_cast<qint64>(port)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KRVConnectServerInfo> KRVConnectServerInfo::fromJSONData(const QByteArray& data) {
    const auto object = objectOf(data);
    if (!object)
        return std::nullopt;
    KRVConnectServerInfo info;
    info.hostName = object->value(QStringLiteral("HostName")).toString();
    info.serviceID = object->value(QStringLiteral("ServiceId")).toString();
    info.friendlyName = object->value(QStringLiteral("FriendlyName")).toString();
    const QStringList applications =
        strings(object->value(QStringLiteral("SupportedApplications")));
    // Going through a set drops names the peer sent twice.
    info.supportedApplications = QSet<QString>(applications.begin(), applications.end());
    info.maximumImageDimension =
        static_cast<qint32>(object->value(QStringLiteral("MaximumImageDimension")).toInteger());
    info.platform = object->value(QStringLiteral("Platform")).toString();
    info.machineType = object->value(QStringLiteral("MachineType")).toString();
    info.ipAddresses = strings(object->value(QStringLiteral("IPAddresses")));
    info.hostNames = strings(object->value(QStringLiteral("HostNames")));
    // Ports travel as signed 64-bit integers, the widest QJsonValue holds; the cast back undoes
    // the one made when encoding. A fraction such as 1.5 or a string reads as 0.
    info.port = static_cast<quint64>(object->value(QStringLiteral("Port")).toInteger());
    return info;
}

QByteArray KRVConnectVersion::encodeToJSONData() const {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("Current"), static_cast<qint64>(currentVersion)},
                           {QStringLiteral("Minimum"), static_cast<qint64>(minimumVersion)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<KRVConnectVersion> KRVConnectVersion::fromJSONData(const QByteArray& data) {
    const auto object = objectOf(data);
    if (!object)
        return std::nullopt;
    return KRVConnectVersion{
        static_cast<quint64>(object->value(QStringLiteral("Current")).toInteger()),
        static_cast<quint64>(object->value(QStringLiteral("Minimum")).toInteger())};
}

// Both ends are included: minimum 1 and current 3 give {1, 2, 3}, and 1 with 1 gives {1}. The
// order is compared before the subtraction because an unsigned difference would wrap.
QSet<quint64> KRVConnectVersion::supportedVersions() const {
    QSet<quint64> out;
    // A range wider than any protocol will have is no range a peer meant.
    if (currentVersion < minimumVersion || currentVersion - minimumVersion > 1000)
        return out;
    for (quint64 v = minimumVersion; v <= currentVersion; ++v)
        out.insert(v);
    return out;
}
