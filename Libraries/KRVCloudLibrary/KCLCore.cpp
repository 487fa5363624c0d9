#include "Libraries/KRVCloudLibrary/KCLCore.h"

#include <QJsonArray>
#include <QJsonObject>

KCLCore::KCLCore(std::shared_ptr<KCLEndpoint> endpoint, std::shared_ptr<KRVAccount> account)
    : m_endpoint(std::move(endpoint)), m_account(std::move(account)),
      m_session(KRVAccountHTTPSession::sessionWithAccount(
          m_account, m_endpoint ? m_endpoint->baseURL() : QUrl())) {}

QString KCLCore::segment(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

void KCLCore::destinationsWithActions(const QString& actions, DestinationsBlock block) const {
    const QString path = QString::fromLatin1(__destinationsEndpoint) + QStringLiteral("?actions=") +
                         segment(actions) + QStringLiteral("&assetScaleFactor=2");
    m_session->GET(path, {}, [block](const QJsonValue& reply, const Platform::Error& error) {
        if (!block)
            return;
        QList<KCLDestination> destinations;
        if (error.isNull() && reply.isArray())
            destinations = KCLDestination::listFromJSON(reply.toArray());
        block(destinations, error);
    });
}

void KCLCore::deleteDestination(const QString& destinationID, ErrorBlock block) const {
    m_session->DELETE(QString::fromLatin1(__destinationsEndpoint) + QLatin1Char('/') +
                          segment(destinationID),
                      {}, [block](const QJsonValue&, const Platform::Error& error) {
                          if (block)
                              block(error);
                      });
}

void KCLCore::jobStatusForJobID(const QString& jobID, JobStatusBlock block) const {
    m_session->GET(QString::fromLatin1(__jobsEndpoint) + QLatin1Char('/') + segment(jobID), {},
                   [block](const QJsonValue& reply, const Platform::Error& error) {
                       if (!block)
                           return;
                       if (!error.isNull())
                           block(std::nullopt, error);
                       else if (reply.isObject())
                           block(KCLJobStatus::fromJSON(reply.toObject()), {});
                       else
                           block(std::nullopt, {});
                   });
}

void KCLCore::publishStorageID(const QString& storageID, const QString& destinationID,
                               const QString& folderID, JobBlock block) const {
    const QVariantMap body{
        {QStringLiteral("PublishRequests"),
         QVariantList{QVariantMap{
             {QStringLiteral("DestinationId"), destinationID},
             {QStringLiteral("FolderId"), folderID.isNull() ? QStringLiteral("") : folderID},
             {QStringLiteral("KorvaneFileId"), storageID}}}},
        {QStringLiteral("Options"), QVariantList()}};
    m_session->POST(QString::fromLatin1(__publishesEndpoint), body,
                    [block](const QJsonValue& reply, const Platform::Error& error) {
                        if (!block)
                            return;
                        if (!error.isNull()) {
                            block(std::nullopt, error);
                            return;
                        }
                        const QJsonValue jobs = reply.toObject().value(QStringLiteral("Jobs"));
                        if (jobs.isArray() && !jobs.toArray().isEmpty() &&
                            jobs.toArray().first().isObject())
                            block(KCLJob::fromJSON(jobs.toArray().first().toObject()), {});
                        else
                            block(std::nullopt, {});
                    });
}

void KCLCore::detailedFileInfoForPublishID(const QString& publishID, const QString& destinationID,
                                           FileInfoBlock block) const {
    const QString path = QString::fromLatin1(__destinationsEndpoint) + QLatin1Char('/') +
                         segment(destinationID) + QStringLiteral("/publishes/") +
                         segment(publishID);
    m_session->GET(path, {}, [block](const QJsonValue& reply, const Platform::Error& error) {
        if (!block)
            return;
        if (!error.isNull())
            block(std::nullopt, error);
        else if (reply.isObject())
            block(KCLDetailedFileInfo::fromJSON(reply.toObject()), {});
        else
            block(std::nullopt,
                  Platform::Error{QString::fromLatin1(kKCLErrorDomain),
                                  2,
                                  QStringLiteral("The file's details are not readable."),
                                  {},
                                  {}});
    });
}

void KCLCore::publishesForDestinationID(const QString& destinationID,
                                        const QString& folderPublishID,
                                        PublishesBlock block) const {
    QString path =
        QString::fromLatin1(__destinationsEndpoint) + QLatin1Char('/') + segment(destinationID);
    if (!folderPublishID.isEmpty())
        path += QStringLiteral("?folder=") + segment(folderPublishID);
    publishesWithPath(path, std::move(block));
}

void KCLCore::publishesWithPath(const QString& path, PublishesBlock block) const {
    m_session->GET(path, {}, [block](const QJsonValue& reply, const Platform::Error& error) {
        if (!block)
            return;
        QList<KCLPublish> publishes;
        const QJsonValue list = reply.toObject().value(QStringLiteral("Publishes"));
        if (error.isNull() && list.isArray())
            for (const QJsonValue& element : list.toArray())
                if (element.isObject())
                    publishes.append(KCLPublish::fromJSON(element.toObject()));
        block(publishes, error);
    });
}
