#pragma once

#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class UploaderConnectionXPC;
namespace Platform {
class DispatchQueue;
}

// The process's client of the video platform's uploader service. Every query and command but
// the upload waits for the service's reply at most the call limit (5 s) on the caller's
// thread, and answers its initial value (none, or NO) when no reply came; the main thread is
// refused, so the interface never freezes on a service that does not answer. A reply that
// comes after its call gave up is dropped by the bus.
class UploaderProxy {
public:
    using UploadCompletion = std::function<void(bool success, const Platform::Error& error)>;

    static UploaderProxy& sharedProxy();

    std::optional<QString> serverConnectedTo();
    std::optional<QString> currentServerUrl();
    std::optional<QString> teamId();
    std::optional<QString> loginUrl();
    std::optional<QString> loginLandingPage();
    std::optional<QString> updateActionForClient();
    std::optional<QString> updateActionForClientWithVersion(const QString& clientVersion,
                                                            bool isUSBMode);
    std::optional<QString> clientVersion();
    std::optional<QString> flexibleAPIVersion();

    bool isConnected();
    bool isConnectedForced();
    // NO without a reply: an unanswered check never vouches for a code.
    bool isValidAuthCode(const QString& authCode);

    void changeServerUrl(const QString& serverUrl, bool sslSetting);
    void deleteAllPresentations();
    void cancelAllQueuedPresentations();
    // Sent; not waited for.
    void updateAllEndpoints();
    bool isUploaderAvailable();
    bool submitUsageData(const QString& usageData, Platform::Error* error);

    // Returns at once; the completion runs on a worker thread with the service's answer, or
    // NO and the uploader-unavailable error when the service cannot be reached.
    void uploadFiles(const QStringList& files, const QVariantMap& uploadAttributes,
                     UploadCompletion completion);

    // Log-ins: the stored metadata is cleared first and replaced by the reply's. The error is
    // none on success; unavailable when the service is not there, the network error when it
    // did not answer in time.
    void authenticateUser(const QString& user, const QString& password, Platform::Error* error);
    void authenticateUserWithAccessToken(const QString& accessToken, Platform::Error* error);
    QVariantMap metaData() const;

    std::optional<QVariantMap> getProfilesForUser(const QString& user, Platform::Error* error);

    std::shared_ptr<Platform::DispatchQueue> uploaderCommunicationQueue() const { return m_queue; }

    // The limit of each waiting call; shorter in tests.
    void setCallTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds callTimeout() const;

    UploaderProxy();
    ~UploaderProxy();
    UploaderProxy(const UploaderProxy&) = delete;
    UploaderProxy& operator=(const UploaderProxy&) = delete;

private:
    struct Reply;
    Reply callSynchronously(const char* operation, const QString& method,
                            const QVariantList& arguments);
    std::optional<QString> stringQuery(const char* operation, const QString& method,
                                       const QVariantList& arguments = {});
    bool boolQuery(const char* operation, const QString& method,
                   const QVariantList& arguments = {});
    void command(const char* operation, const QString& method, const QVariantList& arguments = {});
    void authenticate(const char* operation, const QString& method, const QVariantList& arguments,
                      Platform::Error* error);

    std::unique_ptr<UploaderConnectionXPC> m_connection;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    mutable std::mutex m_mutex;
    QVariantMap m_authenticationMetaData;
    std::chrono::milliseconds m_timeout{5000};
};
