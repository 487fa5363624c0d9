#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVAccountHTTPSession.h"
#include "Libraries/KRVCloudLibrary/KCLEndpoint.h"
#include "Libraries/KRVCloudLibrary/KCLModels.h"
#include "Platform/Core/Error.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

inline constexpr const char* kKCLErrorDomain = "com.korvane.KRVCloudLibrary";

// Every request of the cloud library over the account's session, its replies as models.
// Completions run once, on the global queue; ids and query values are percent-encoded.
class KCLCore {
public:
    explicit KCLCore(std::shared_ptr<KCLEndpoint> endpoint,
                     std::shared_ptr<KRVAccount> account = nullptr);

    using DestinationsBlock =
        std::function<void(const QList<KCLDestination>&, const Platform::Error&)>;
    using ErrorBlock = std::function<void(const Platform::Error&)>;
    using JobStatusBlock =
        std::function<void(const std::optional<KCLJobStatus>&, const Platform::Error&)>;
    using JobBlock = std::function<void(const std::optional<KCLJob>&, const Platform::Error&)>;
    using FileInfoBlock =
        std::function<void(const std::optional<KCLDetailedFileInfo>&, const Platform::Error&)>;
    using PublishesBlock = std::function<void(const QList<KCLPublish>&, const Platform::Error&)>;

    void destinationsWithActions(const QString& actions, DestinationsBlock block) const;
    void destinationsWithBlock(DestinationsBlock block) const {
        destinationsWithActions({}, std::move(block));
    }
    void deleteDestination(const QString& destinationID, ErrorBlock block) const;
    void jobStatusForJobID(const QString& jobID, JobStatusBlock block) const;
    void publishStorageID(const QString& storageID, const QString& destinationID,
                          const QString& folderID, JobBlock block) const;
    void detailedFileInfoForPublishID(const QString& publishID, const QString& destinationID,
                                      FileInfoBlock block) const;
    void publishesForDestinationID(const QString& destinationID, const QString& folderPublishID,
                                   PublishesBlock block) const;
    void publishesWithPath(const QString& path, PublishesBlock block) const;

    const std::shared_ptr<KCLEndpoint>& endPoint() const { return m_endpoint; }
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }
    const std::shared_ptr<KRVAccountHTTPSession>& sessionManager() const { return m_session; }

    // One path segment, percent-encoded.
    static QString segment(const QString& value);

private:
    std::shared_ptr<KCLEndpoint> m_endpoint;
    std::shared_ptr<KRVAccount> m_account;
    std::shared_ptr<KRVAccountHTTPSession> m_session;
};
