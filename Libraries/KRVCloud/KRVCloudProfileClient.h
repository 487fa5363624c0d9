#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Platform/Core/Error.h"

#include <QString>

#include <functional>
#include <memory>

// The signed-in user as the profile shows them.
struct KRVProfile {
    QString identifier;
    QString name;
    QString email;
    bool isEmpty() const { return name.isEmpty() && email.isEmpty(); }
};

// Reads the account's profile (GET of the profile endpoint: {"id", "name", "email"}).
class KRVCloudProfileClient {
public:
    KRVCloudProfileClient(std::shared_ptr<KRVProfileEndpoint> endpoint,
                          std::shared_ptr<KRVAccount> account);
    // On the global queue; a value of the wrong type stays empty.
    void fetchProfile(std::function<void(const KRVProfile& profile, const Platform::Error& error)>
                          completion) const;
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }

private:
    std::shared_ptr<KRVProfileEndpoint> m_endpoint;
    std::shared_ptr<KRVAccount> m_account;
};
