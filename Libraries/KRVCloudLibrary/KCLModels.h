#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The cloud library's replies, each read from one JSON object by the key table of its
// class. A key the object lacks, or a value of another JSON type than its property's,
// leaves the property unset.

struct KCLDestination {
    QString destinationID;                 // "DestinationId"
    QString destinationType;               // "DestinationType"
    QString name;                          // "Name"
    QString destinationDescription;        // "Description"
    QString accountName;                   // "AccountName"
    QUrl logoURL;                          // "Logo"
    QUrl bannerLogoURL;                    // "BannerLogo"
    QVariantList validActions;             // "ValidActions"
    QVariantMap options;                   // "Options"
    std::optional<QVariantMap> attributes; // "Attributes"

    static KCLDestination fromJSON(const QJsonObject& object);
    // The destinations a list reply names, in its order: elements that are no objects and
    // those of type "Present" left out.
    static QList<KCLDestination> listFromJSON(const QJsonArray& array);
};

struct KCLJob {
    QString jobID;         // "JobId"
    QString destinationID; // "DestinationId"

    static KCLJob fromJSON(const QJsonObject& object);
};

enum KCLJobState : unsigned {
    KCLJobStateQueued = 0,
    KCLJobStateAccepted = 1,
    KCLJobStateProvisioned = 2,
    KCLJobStateCompleted = 3,
    KCLJobStateFailed = 4,
    // A "JobStatus" text outside the five: the job goes on as if queued.
    KCLJobStateUnknown = 99,
};

struct KCLJobStatus {
    KCLJobState jobStatus = KCLJobStateUnknown; // "JobStatus", exact texts
    double percentComplete = -1;                // "PercentComplete"; -1: no percentage
    QString publishID;                          // "PublishId"
    QString destinationID;                      // "DestinationId"

    static KCLJobStatus fromJSON(const QJsonObject& object);
    static KCLJobState stateForText(const QString& text);
};

struct KCLPublish {
    QString publishID; // "PublishId"
    QString type;      // "PublishType": "folder" or "file"
    QString title;     // "Title"
    QString filename;  // "FileName"
    QUrl thumbnailURL; // "ThumbnailUrl"

    bool isFolder() const { return type == QLatin1String("folder"); }
    bool isFile() const { return type == QLatin1String("file"); }
    static KCLPublish fromJSON(const QJsonObject& object);
};

struct KCLDetailedFileInfo {
    QString publishID;          // "PublishId"
    QUrl url;                   // "Url"
    QString authStandard;       // "AuthStandard"; "auth_header": credentials go into Authorization
    QString credentials;        // "Credentials"
    QUrl thumbnailURL;          // "ThumbnailUrl"
    QUrl shareURL;              // "ShareUrl"
    QString title;              // "Title"
    QString filename;           // "FileName"
    QDateTime lastModifiedDate; // "UtcTimeLastModified", "MM/dd/yyyy hh:mm:ss AP" in UTC
    std::optional<qint64> fileSizeInBytes; // "FileSizeInBytes"

    static KCLDetailedFileInfo fromJSON(const QJsonObject& object);
    // The wire's date, read and written the same under every locale.
    static QDateTime dateFromText(const QString& text);
    static QString textFromDate(const QDateTime& date);
};
