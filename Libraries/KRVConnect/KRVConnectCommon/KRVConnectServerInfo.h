#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The server's description as a phone reads it from the info endpoint: one compact JSON
// object of ten keys.
struct KRVConnectServerInfo {
    QString hostName;
    QString serviceID;
    QString friendlyName;
    QSet<QString> supportedApplications;
    qint32 maximumImageDimension = 0;
    QString platform;
    QString machineType;
    QStringList ipAddresses;
    QStringList hostNames;
    quint64 port = 0;

    QByteArray encodeToJSONData() const;
    // None when the bytes are no JSON object.
    static std::optional<KRVConnectServerInfo> fromJSONData(const QByteArray& data);

    // Two descriptions of one service are equal whatever else they say.
    bool operator==(const KRVConnectServerInfo& other) const {
        return serviceID == other.serviceID;
    }
};

// The protocol versions a side speaks.
struct KRVConnectVersion {
    quint64 currentVersion = 0;
    quint64 minimumVersion = 0;

    QByteArray encodeToJSONData() const;
    static std::optional<KRVConnectVersion> fromJSONData(const QByteArray& data);
    // Every version from the minimum to the current one; empty when they are the wrong way.
    QSet<quint64> supportedVersions() const;
};
