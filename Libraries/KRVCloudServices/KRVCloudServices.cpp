/*
 * Builds the services that belong to one environment and keeps one such set as the process-wide
 * active cloud. Configuring runs from an environment to a new cloud to setActiveCloud, which swaps
 * the shared pointer under a mutex and then notifies observers. The static accessors take a
 * snapshot of that pointer and read from it, so they need no lock while they use the cloud.
 */
#include "Libraries/KRVCloudServices/KRVCloudServices.h"

#include "Libraries/KRVCloud/KRVEnvironmentHosts.h"

#include "Platform/Core/NotificationCenter.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<KRVCloudServices> g_active;
} // namespace

KRVCloudServices::KRVCloudServices(std::shared_ptr<KRVEnvironment> environment)
    : m_environment(std::move(environment)) {
    // The member is tested because the parameter has been moved from. A null environment still
    // gives a cloud, with its other members left empty.
    if (!m_environment)
        return;
    // The account must exist first: the profile client, authenticated redirect builder, storage
    // and core below are all handed it.
    m_account = KRVAccount::accountWithConfiguration(m_environment);
    if (const auto profile = m_environment->profileEndpoint())
        m_profileClient = std::make_shared<KRVCloudProfileClient>(profile, m_account);
    const auto redirect = m_environment->redirectConfiguration();
    const auto host = m_environment->redirectHost();
    if (redirect && host) {
        m_redirectBuilder.emplace(redirect, host->host, host->scheme);
        const auto oauth = m_environment->oauth2Endpoint();
        // Without an OAuth endpoint the authenticated builder still exists, with an empty sign-in
        // token URL.
        m_authenticatedRedirectBuilder.emplace(*m_redirectBuilder, m_account,
                                               oauth ? oauth->signinTokenURL : QUrl());
    }
    // One storage per account configuration, shared while any cloud holds it.
    if (m_environment->storageEndpoint())
        m_storage = KRVStorage::storageForAccount(m_account);
    if (!m_environment->cloudLibraryURL().isEmpty() ||
        m_environment->isConfigurationRegisteredForKey(QString::fromLatin1(KCLEndpoint::kKey)))
        m_core = std::make_shared<KCLCore>(KCLEndpoint::endpointForEnvironment(*m_environment),
                                           m_account);
}

void KRVCloudServices::configureWithEnvironment(std::shared_ptr<KRVEnvironment> environment,
                                                bool mergingNonReplacedConfigurations) {
    // Merging writes into the caller's environment and has to precede the construction below,
    // because the constructor reads the environment once to decide which services exist.
    if (mergingNonReplacedConfigurations && environment)
        if (const auto active = activeEnvironment())
            environment->mergeUnsetKeysFromEnvironment(*active);
    setActiveCloud(std::make_shared<KRVCloudServices>(std::move(environment)));
}

void KRVCloudServices::setActiveCloud(std::shared_ptr<KRVCloudServices> cloud) {
    std::shared_ptr<KRVCloudServices> previous;
    {
        std::lock_guard lock(g_mutex);
        if (g_active == cloud)
            return;
        // Declared outside the locked block, this reference keeps the old cloud alive for the
        // notification and lets its possible destruction happen after the mutex is released.
        previous = std::exchange(g_active, cloud);
    }
    QVariantMap userInfo;
    if (cloud)
        userInfo.insert(QString::fromLatin1(KRVCloudNewCloudKey), QVariant::fromValue(cloud));
    if (previous)
        userInfo.insert(QString::fromLatin1(KRVCloudOldCloudKey), QVariant::fromValue(previous));
    // Posted with the mutex released: an observer that calls activeCloud() on this thread would
    // otherwise lock a non-recursive mutex twice.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(KRVCloudDidChangeNotification), nullptr, userInfo);
}

std::shared_ptr<KRVCloudServices> KRVCloudServices::activeCloud() {
    std::lock_guard lock(g_mutex);
    return g_active;
}

std::shared_ptr<KRVAccount> KRVCloudServices::activeAccount() {
    const auto cloud = activeCloud();
    return cloud ? cloud->account() : nullptr;
}

std::shared_ptr<KRVEnvironment> KRVCloudServices::activeEnvironment() {
    const auto cloud = activeCloud();
    return cloud ? cloud->environment() : nullptr;
}

std::shared_ptr<KRVStorage> KRVCloudServices::activeStorage() {
    const auto cloud = activeCloud();
    return cloud ? cloud->storage() : nullptr;
}

std::shared_ptr<KCLCore> KRVCloudServices::activeCloudLibraryCore() {
    const auto cloud = activeCloud();
    return cloud ? cloud->cloudLibraryCore() : nullptr;
}

QUrl KRVCloudServices::assetStoreURL() {
    const auto environment = activeEnvironment();
    // With no active environment the identifier is empty, matches neither name below and ends at
    // the live store, as an unknown identifier does.
    const QString identifier = environment ? environment->identifier() : QString();
    if (identifier == QLatin1String(KRVEnvironmentStageIdentifer))
        return QUrl(QString::fromLatin1(KRVEnvironmentHosts::kStage.assets));
    if (identifier == QLatin1String(KRVEnvironmentDevIdentifer))
        return QUrl(QString::fromLatin1(KRVEnvironmentHosts::kDev.assets));
    return QUrl(QString::fromLatin1(KRVEnvironmentHosts::kLive.assets));
}

std::shared_ptr<KRVAccountMenuController>
KRVCloudServices::accountMenuControllerWithMenuItems(QList<QAction*> items,
                                                     QWidget* accessoryView) {
    // One snapshot supplies both account and profile client, so a concurrent replacement cannot
    // mix two clouds.
    const auto cloud = activeCloud();
    if (!cloud || !cloud->account())
        return nullptr;
    return KRVAccountMenuController::controllerWithAccount(
        cloud->account(), accessoryView, std::move(items), cloud->profileClient());
}
