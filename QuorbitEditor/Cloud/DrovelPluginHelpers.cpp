/*
 * Connects the sharing plug-ins with the account's destinations and with the uploader's setup. The
 * object that can configure the uploader is registered once for the process through setShared, and
 * configurePlugin fetches it when needed; until one is registered, configuring logs a message and
 * fails.
 */
#include "QuorbitEditor/Cloud/DrovelPluginHelpers.h"

#include "Common/Sharing/OutputManager.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Cloud/DrovelDestinationProvider.h"

#include <mutex>

namespace {

std::mutex s_mutex;
std::shared_ptr<UploaderConfiguring> s_configuring;

} // namespace

UploaderConfiguring::~UploaderConfiguring() = default;

std::shared_ptr<UploaderConfiguring> UploaderConfiguring::shared() {
    // The pointer is copied under the lock, so the caller's object stays alive even if setShared
    // replaces it meanwhile.
    std::lock_guard lock(s_mutex);
    return s_configuring;
}

void UploaderConfiguring::setShared(std::shared_ptr<UploaderConfiguring> configuring) {
    std::lock_guard lock(s_mutex);
    s_configuring = std::move(configuring);
}

bool DrovelPluginHelpers::isDrovelPlugin(const QString& pluginIdentifier) {
    return OutputManager::isDrovelPlugin(pluginIdentifier);
}

void DrovelPluginHelpers::addDestinationProviderToProfile(const KRVSharingProfileRef& profile,
                                                          const KRVSharingPlugin* plugin) {
    // Otherwise the profile is left as it was; a provider already set is replaced.
    if (profile && plugin && plugin->wantsDestinationProvider())
        profile->destinationProvider = std::make_shared<DrovelDestinationProvider>();
}

bool DrovelPluginHelpers::configurePlugin() {
    // The lock is released before configureUploader runs, so that call may itself use shared or
    // setShared without deadlocking.
    const std::shared_ptr<UploaderConfiguring> configuring = UploaderConfiguring::shared();
    if (!configuring) {
        Platform::log(
            QStringLiteral("The video platform's uploader cannot be configured in this build"));
        return false;
    }
    return configuring->configureUploader();
}
