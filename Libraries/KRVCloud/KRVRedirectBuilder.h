#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Platform/Core/Error.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Links of redirect tags: <scheme>://<host>/redirect?target=<tag> and, with a configuration,
// the program's product, language, version and revision.
class KRVRedirectBuilder {
public:
    KRVRedirectBuilder(std::shared_ptr<KRVRedirectConfiguration> configuration, QString host,
                       QString scheme = QStringLiteral("https"));

    // The builder with the default configuration on the live redirect host.
    static KRVRedirectBuilder defaultBuilder();
    static void
    setDefaultRedirectConfiguration(std::shared_ptr<KRVRedirectConfiguration> configuration);
    static std::shared_ptr<KRVRedirectConfiguration> defaultRedirectConfiguration();

    QUrl redirectURLWithTarget(const QString& target) const;
    QString redirectStringWithTarget(const QString& target) const;
    const QString& host() const { return m_host; }

private:
    std::shared_ptr<KRVRedirectConfiguration> m_configuration;
    QString m_host;
    QString m_scheme;
};

// Links that also sign the browser in with the account: the redirect link with a one-time
// sign-in token the account's server hands out ("signin_token").
class KRVAuthenticatedRedirectBuilder {
public:
    KRVAuthenticatedRedirectBuilder(KRVRedirectBuilder builder, std::shared_ptr<KRVAccount> account,
                                    QUrl signinTokenURL);
    // The block runs on the global queue with the link or an error; signed out, the plain link.
    void fetchAuthenitcatedRedirectWithTarget(
        const QString& target,
        std::function<void(const QUrl& url, const Platform::Error& error)> block) const;

private:
    KRVRedirectBuilder m_builder;
    std::shared_ptr<KRVAccount> m_account;
    QUrl m_signinTokenURL;
};
