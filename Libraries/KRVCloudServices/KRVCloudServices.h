#pragma once

#include "Libraries/KRVCloud/KRVAccount.h"
#include "Libraries/KRVCloud/KRVAccountMenuController.h"
#include "Libraries/KRVCloud/KRVCloudProfileClient.h"
#include "Libraries/KRVCloud/KRVEnvironment.h"
#include "Libraries/KRVCloud/KRVRedirectBuilder.h"
#include "Libraries/KRVCloud/KRVStorage.h"
#include "Libraries/KRVCloudLibrary/KCLCore.h"

#include <QList>
#include <QMetaType>
#include <QUrl>

#include <memory>
#include <optional>

class QAction;
class QWidget;

inline constexpr const char* KRVCloudDidChangeNotification = "KRVCloudDidChangeNotification";
inline constexpr const char* KRVCloudNewCloudKey = "KRVCloudNewCloudKey";
inline constexpr const char* KRVCloudOldCloudKey = "KRVCloudOldCloudKey";

// The cloud of one environment: its account, profile client, redirect builders, storage and
// cloud library core, each absent when the environment lacks what it needs. One of them is
// the active cloud; replacing it is atomic and posts KRVCloudDidChangeNotification (user info:
// the new and the old cloud as `KRVCloudServicesRef`) on the default center, on the
// replacing thread.
class KRVCloudServices {
public:
    explicit KRVCloudServices(std::shared_ptr<KRVEnvironment> environment);

    const std::shared_ptr<KRVEnvironment>& environment() const { return m_environment; }
    const std::shared_ptr<KRVAccount>& account() const { return m_account; }
    const std::shared_ptr<KRVCloudProfileClient>& profileClient() const { return m_profileClient; }
    const std::optional<KRVRedirectBuilder>& redirectBuilder() const { return m_redirectBuilder; }
    const std::optional<KRVAuthenticatedRedirectBuilder>& authenticatedRedirectBuilder() const {
        return m_authenticatedRedirectBuilder;
    }
    const std::shared_ptr<KRVStorage>& storage() const { return m_storage; }
    const std::shared_ptr<KCLCore>& cloudLibraryCore() const { return m_core; }

    static void configureWithEnvironment(std::shared_ptr<KRVEnvironment> environment,
                                         bool mergingNonReplacedConfigurations = false);
    static void setActiveCloud(std::shared_ptr<KRVCloudServices> cloud);
    static std::shared_ptr<KRVCloudServices> activeCloud();
    static std::shared_ptr<KRVAccount> activeAccount();
    static std::shared_ptr<KRVEnvironment> activeEnvironment();
    static std::shared_ptr<KRVStorage> activeStorage();
    static std::shared_ptr<KCLCore> activeCloudLibraryCore();
    // The asset store of the active environment (https, host only).
    static QUrl assetStoreURL();
    // The account menu of the active account with the caller's items.
    static std::shared_ptr<KRVAccountMenuController>
    accountMenuControllerWithMenuItems(QList<QAction*> items, QWidget* accessoryView);

private:
    std::shared_ptr<KRVEnvironment> m_environment;
    std::shared_ptr<KRVAccount> m_account;
    std::shared_ptr<KRVCloudProfileClient> m_profileClient;
    std::optional<KRVRedirectBuilder> m_redirectBuilder;
    std::optional<KRVAuthenticatedRedirectBuilder> m_authenticatedRedirectBuilder;
    std::shared_ptr<KRVStorage> m_storage;
    std::shared_ptr<KCLCore> m_core;
};

using KRVCloudServicesRef = std::shared_ptr<KRVCloudServices>;
Q_DECLARE_METATYPE(KRVCloudServicesRef)
