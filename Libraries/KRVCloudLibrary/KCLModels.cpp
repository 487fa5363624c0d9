/*
 * Turns the cloud library's JSON replies into plain structs and converts its date text both ways.
 * Each fromJSON starts from a default-constructed struct and fills a member only when the key is
 * present with the expected JSON type, so a malformed reply yields unset members rather than an
 * error. Callers therefore have to check what they need, as the downloader does with the URL and
 * the file name. Nothing here keeps state between calls.
 */
#include "Libraries/KRVCloudLibrary/KCLModels.h"

#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

namespace {

// Each reader takes its key's value only when it has the property's JSON type.
void readString(const QJsonObject& object, const char* key, QString& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        into = value.toString();
}

// The text is not checked beyond being a string: an unparsable one leaves an invalid QUrl, which
// the user of the URL must test.
void readURL(const QJsonObject& object, const char* key, QUrl& into) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        into = QUrl(value.toString());
}

} // namespace

// Branches on the value's type first and on the key second, so a known key with the wrong type
// matches nothing and its member keeps its default. Attributes tells absent from empty: without
// the key it is nullopt, with {} it is an empty map.
KCLDestination KCLDestination::fromJSON(const QJsonObject& object) {
    KCLDestination destination;
    // One walk over the members: looking each property up by name searched the keys anew for
    // each of the ten (half the time of a list reply's conversion). The keys are unique.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // Exact and case-sensitive: "name" does not fill the member for "Name".
        const auto is = [&key](const char* name) { return key == QLatin1String(name); };
        if (value.isString()) {
            if (is("DestinationId"))
                destination.destinationID = value.toString();
            else if (is("DestinationType"))
                destination.destinationType = value.toString();
            else if (is("Name"))
                destination.name = value.toString();
            else if (is("Description"))
                destination.destinationDescription = value.toString();
            else if (is("AccountName"))
                destination.accountName = value.toString();
            else if (is("Logo"))
                destination.logoURL = QUrl(value.toString());
            else if (is("BannerLogo"))
                destination.bannerLogoURL = QUrl(value.toString());
        } else if (value.isArray()) {
            if (is("ValidActions"))
                destination.validActions = value.toArray().toVariantList();
        } else if (value.isObject()) {
            if (is("Options"))
                destination.options = value.toObject().toVariantMap();
            else if (is("Attributes"))
                destination.attributes = value.toObject().toVariantMap();
        }
    }
    return destination;
}

QList<KCLDestination> KCLDestination::listFromJSON(const QJsonArray& array) {
    QList<KCLDestination> destinations;
    // Grown once: a team's list runs to hundreds of records, each a dozen members.
    destinations.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            continue;
        KCLDestination destination = fromJSON(element.toObject());
        // A record without a type has an empty one and stays in the list; so does "present" in
        // lower case.
        if (destination.destinationType != QLatin1String("Present"))
            destinations.append(std::move(destination));
    }
    return destinations;
}

KCLJob KCLJob::fromJSON(const QJsonObject& object) {
    KCLJob job;
    readString(object, "JobId", job.jobID);
    readString(object, "DestinationId", job.destinationID);
    return job;
}

// Compares exact texts, so "completed" gives Unknown. KCLDestinationPublisher ends neither well
// nor badly on Unknown; it keeps asking until its time limit.
KCLJobState KCLJobStatus::stateForText(const QString& text) {
    static const struct {
        const char* text;
        KCLJobState state;
    } table[] = {{"Queued", KCLJobStateQueued},
                 {"Accepted", KCLJobStateAccepted},
                 {"Provisioned", KCLJobStateProvisioned},
                 {"Completed", KCLJobStateCompleted},
                 {"Failed", KCLJobStateFailed}};
    for (const auto& each : table)
        if (text == QLatin1String(each.text))
            return each.state;
    return KCLJobStateUnknown;
}

KCLJobStatus KCLJobStatus::fromJSON(const QJsonObject& object) {
    KCLJobStatus status;
    if (const QJsonValue state = object.value(QLatin1String("JobStatus")); state.isString())
        status.jobStatus = stateForText(state.toString());
    // A percentage sent as a string, such as "40", is ignored and leaves the -1 that stands for no
    // percentage.
    if (const QJsonValue percent = object.value(QLatin1String("PercentComplete"));
        percent.isDouble())
        status.percentComplete = percent.toDouble();
    readString(object, "PublishId", status.publishID);
    readString(object, "DestinationId", status.destinationID);
    return status;
}

KCLPublish KCLPublish::fromJSON(const QJsonObject& object) {
    KCLPublish publish;
    readString(object, "PublishId", publish.publishID);
    // Any text other than "folder" or "file", or none, makes both isFolder() and isFile() false.
    readString(object, "PublishType", publish.type);
    readString(object, "Title", publish.title);
    readString(object, "FileName", publish.filename);
    readURL(object, "ThumbnailUrl", publish.thumbnailURL);
    return publish;
}

// Returns a null date for text that does not fit the format, the same value as for a missing key.
QDateTime KCLDetailedFileInfo::dateFromText(const QString& text) {
    // The C locale's AM and PM, whatever the user's language.
    QDateTime date = QLocale::c().toDateTime(text, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
    if (!date.isValid())
        return {};
    // The parser takes the text as local time. setTimeZone keeps the clock reading and only
    // changes the zone it belongs to, so "02:05:09 PM" becomes 14:05:09 UTC on every machine;
    // toUTC() would shift it by the local offset.
    date.setTimeZone(QTimeZone::utc());
    return date;
}

// Here the instant has to be converted, not relabelled, so toUTC() is right: 15:05:09 at UTC+1 is
// written as "02:05:09 PM". Fractions of a second are lost.
QString KCLDetailedFileInfo::textFromDate(const QDateTime& date) {
    return QLocale::c().toString(date.toUTC(), QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
}

KCLDetailedFileInfo KCLDetailedFileInfo::fromJSON(const QJsonObject& object) {
    KCLDetailedFileInfo info;
    readString(object, "PublishId", info.publishID);
    readURL(object, "Url", info.url);
    readString(object, "AuthStandard", info.authStandard);
    readString(object, "Credentials", info.credentials);
    readURL(object, "ThumbnailUrl", info.thumbnailURL);
    readURL(object, "ShareUrl", info.shareURL);
    readString(object, "Title", info.title);
    readString(object, "FileName", info.filename);
    if (const QJsonValue date = object.value(QLatin1String("UtcTimeLastModified")); date.isString())
        info.lastModifiedDate = dateFromText(date.toString());
    // A double holds whole numbers exactly up to 2^53, far above real file sizes; a fraction is
    // cut off. Without the key the size stays nullopt, which differs from a reported 0, though the
    // downloader treats both as 0.
    if (const QJsonValue size = object.value(QLatin1String("FileSizeInBytes")); size.isDouble())
        info.fileSizeInBytes = qint64(size.toDouble());
    return info;
}
