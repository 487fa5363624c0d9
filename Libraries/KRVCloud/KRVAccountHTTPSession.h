#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVNetwork.h"
#include "Platform/Core/Error.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Platform {
class DispatchQueue;
}

// Requests of one account beneath one base address (a folder, whatever its last character).
// Every request carries the account's access token, only to https (http on this machine)
// and never across a redirect; a 401 renews the token once and sends the request again.
class KRVAccountHTTPSession : public std::enable_shared_from_this<KRVAccountHTTPSession> {
public:
    using Completion = std::function<void(const QJsonValue& reply, const Platform::Error& error)>;
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    static std::shared_ptr<KRVAccountHTTPSession>
    sessionWithAccount(std::shared_ptr<KRVAccount> account, const QUrl& baseURL);
    // Where completions run; the global queue unless set.
    void setCompletionQueue(std::shared_ptr<Platform::DispatchQueue> queue);

    // GET and DELETE send no parameters; POST sends them as a JSON object.
    std::shared_ptr<KRVNetwork::Task> GET(const QString& path, const QVariantMap& parameters,
                                          Completion completion);
    std::shared_ptr<KRVNetwork::Task> POST(const QString& path, const QVariantMap& parameters,
                                           Completion completion);
    std::shared_ptr<KRVNetwork::Task> DELETE(const QString& path, const QVariantMap& parameters,
                                             Completion completion);
    // PUTs the file's bytes, read from disk as they go.
    std::shared_ptr<KRVNetwork::Task> PUTFile(const QString& path, const QString& file,
                                              Progress progress, Completion completion);

    // The address of `path` beneath the base; empty when it would leave it.
    QUrl resolve(const QString& path) const;
    const QUrl& baseURL() const { return m_base; }
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }

private:
    KRVAccountHTTPSession(std::shared_ptr<KRVAccount> account, const QUrl& baseURL);
    struct Call;
    void perform(const std::shared_ptr<Call>& call, bool renewed);
    std::shared_ptr<KRVNetwork::Task> start(QByteArray method, const QString& path, QByteArray body,
                                            QString file, Progress progress, Completion completion);

    std::shared_ptr<KRVAccount> m_account;
    QUrl m_base;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
};
