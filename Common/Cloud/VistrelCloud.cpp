/*
 * Chooses a cloud environment, gives it its redirect and OAuth client configurations and makes it
 * the active one for the process. configureCloud() takes the identifier from the shared
 * preferences and passes it to configureWithEnvironment(), which does the work and writes back the
 * identifier really in use. The active environment and account are held by KRVCloudServices, so
 * the functions here that ask about them follow the latest configuration.
 * followOtherProgramsSignIns() keeps that account in step with sign-ins made by another process.
 */
#include "Common/Cloud/VistrelCloud.h"

#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include <QCoreApplication>

#include <QUrlQuery>

#ifndef VISTREL_KRV_OAUTH_CLIENT_ID
#define VISTREL_KRV_OAUTH_CLIENT_ID ""
#endif

// One comma-separated list. The pieces are joined without anything between them, so the comma or
// dot at the end of a piece belongs to the value.
const char* const VistrelCloud::kScope = "krv.default,krv.identity.survey.read,krv.multiuserkeys,"
                                         "krv.plendor.folder.read,krv.plendor.folder.write,"
                                         "krv.plendor.user.read,krv.plendor.mediaset.read,krv."
                                         "plendor.mediaset.write,krv.plendor.mediaset.delete,"
                                         "krv.plendor.upload.write,krv.plendor.upload.read,krv."
                                         "plendor.media.read,krv.plendor.media.delete";

// A name for each environment keeps their accounts apart in the keyring: live uses the bare name,
// while "stage" adds " - stage".
QString VistrelCloud::keychainNameForEnvironment(const QString& identifier) {
    if (identifier == QLatin1String(KRVEnvironmentLiveIdentifer))
        return QString::fromLatin1(kKeychainName);
    return QString::fromLatin1(kKeychainName) + QStringLiteral(" - ") + identifier;
}

std::shared_ptr<KRVRedirectConfiguration>
VistrelCloud::redirectConfiguration(const ProgramInfo& program) {
    return KRVRedirectConfiguration::configurationWithProductIdentifier(
        QStringLiteral("vistrelmac"), QStringLiteral("enu"), program.version, program.revision);
}

QVariantMap VistrelCloud::parametersFromURL(const QUrl& url) {
    QVariantMap parameters;
    // Names and values are percent-decoded, so "s%201" arrives as "s 1".
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        parameters.insert(name, value);
    return parameters;
}

std::shared_ptr<KRVEnvironment> VistrelCloud::configureCloud(VistrelSharedUserDefaults& shared,
                                                             const ProgramInfo& program) {
    return configureWithEnvironment(
        shared, shared.stringForKey(QLatin1String(kLastUsedEnvironmentKey)), program);
}

std::shared_ptr<KRVEnvironment>
VistrelCloud::configureWithEnvironment(VistrelSharedUserDefaults& shared, const QString& identifier,
                                       const ProgramInfo& program) {
    const QVariantMap custom = shared.objectForKey(QLatin1String(kCustomEnvironmentKey)).toMap();
    std::shared_ptr<KRVEnvironment> environment =
        KRVEnvironment::environmentWithIdentifier(identifier, custom);
    // Covers a misspelt identifier as well as "custom" without usable hosts.
    if (!environment) {
        Platform::log(
            "The cloud environment \"%@\" is not known or not usable; the live one is used",
            identifier);
        environment = KRVEnvironment::liveEnvironment();
    }
    environment->registerConfiguration(redirectConfiguration(program));
    // A client id named by the environment itself wins over the one from the build. Both may be
    // empty, and the configuration is registered all the same.
    const QString clientID = environment->customClientID().isEmpty()
                                 ? QString::fromLatin1(VISTREL_KRV_OAUTH_CLIENT_ID)
                                 : environment->customClientID();
    // Takes the identifier from the environment and not from the argument, which may be unknown:
    // after a fallback from "moon" the account is looked up under the live name. The same text
    // serves as keychain and service name below.
    const QString keychain = keychainNameForEnvironment(environment->identifier());
    environment->registerConfiguration(KRVOAuth2ClientConfiguration::configurationWithClientID(
        clientID, QString::fromLatin1(kRedirectURI), keychain, keychain,
        QString::fromLatin1(kScope)));
    // Both configurations have to be registered before this point, since the redirect one is read
    // back here and the environment then becomes active.
    KRVRedirectBuilder::setDefaultRedirectConfiguration(environment->redirectConfiguration());
    KRVCloudServices::configureWithEnvironment(environment);
    // Writes only when the value changes. After a fallback this replaces the unknown identifier,
    // so the next start finds a known one and does not log again.
    if (shared.stringForKey(QLatin1String(kLastUsedEnvironmentKey)) != environment->identifier())
        shared.setObject(environment->identifier(), QLatin1String(kLastUsedEnvironmentKey));
    return environment;
}

std::shared_ptr<KRVEnvironment> VistrelCloud::activeEnvironment() {
    return KRVCloudServices::activeEnvironment();
}

std::shared_ptr<KRVAccount> VistrelCloud::activeAccount() {
    return KRVCloudServices::activeAccount();
}

bool VistrelCloud::isSignInConfigured() {
    const auto account = activeAccount();
    return account && account->isConfigured();
}

Platform::ObserverToken VistrelCloud::followOtherProgramsSignIns() {
    return Platform::DistributedNotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRVAccount::kAccountDidChangeNotification),
        [](const Platform::DistributedNotification& note) {
            // Looked up for each notification, so a later switch of environment is respected.
            const auto account = activeAccount();
            // Ignores notes that this process sent itself and notes about an account of another
            // environment, whose keyring entry is a different one.
            if (!account ||
                note.userInfo.value(QStringLiteral("pid")).toLongLong() ==
                    QCoreApplication::applicationPid() ||
                note.userInfo.value(QStringLiteral("configuration")).toString() !=
                    account->accountConfigurationIdentifier())
                return;
            account->reloadFromKeychain();
        });
}
