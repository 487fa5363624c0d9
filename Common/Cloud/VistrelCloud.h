#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Platform/Core/ObserverToken.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class VistrelSharedUserDefaults;

// Both programs' cloud set-up: the environment last used (the shared preference
// "VistrelCloudLastUsedEnvironmentKey"; "custom" takes its hosts and client id from the shared
// preference "KRVCloudCustomEnvironment"), its redirect and OAuth client configurations, and
// the active account. The client id of the maker's environments is the build setting
// VISTREL_KRV_OAUTH_CLIENT_ID, empty unless the build names one; no client secret exists.
class VistrelCloud {
public:
    static constexpr const char* kLastUsedEnvironmentKey = "VistrelCloudLastUsedEnvironmentKey";
    static constexpr const char* kCustomEnvironmentKey = "KRVCloudCustomEnvironment";
    static constexpr const char* kRedirectURI = "com.korvane.vistrel2019://";
    static constexpr const char* kKeychainName = "Korvane Account - Vistrel 2019";
    static const char* const kScope;

    struct ProgramInfo {
        QString version;  // "19.1.8" for 2019.1.8
        QString revision; // the build number
    };

    // Configures the environment remembered in `shared` (an unknown one is live, logged) and
    // makes it the active one; its account is read from the keyring.
    static std::shared_ptr<KRVEnvironment> configureCloud(VistrelSharedUserDefaults& shared,
                                                          const ProgramInfo& program);
    // Switches to another environment and remembers it.
    static std::shared_ptr<KRVEnvironment>
    configureWithEnvironment(VistrelSharedUserDefaults& shared, const QString& identifier,
                             const ProgramInfo& program);

    static std::shared_ptr<KRVEnvironment> activeEnvironment();
    static std::shared_ptr<KRVAccount> activeAccount();
    // The other program signed in or out: the active account reads the keyring again. Main
    // thread; observes while the token lives.
    static Platform::ObserverToken followOtherProgramsSignIns();
    // Whether a sign-in can start: a client id is configured.
    static bool isSignInConfigured();

    // "Korvane Account - Vistrel 2019", for another environment than live followed by " - "
    // and its identifier.
    static QString keychainNameForEnvironment(const QString& identifier);
    static std::shared_ptr<KRVRedirectConfiguration>
    redirectConfiguration(const ProgramInfo& program);
    // The query's items by name; a later item replaces an earlier one of the same name.
    static QVariantMap parametersFromURL(const QUrl& url);
};
