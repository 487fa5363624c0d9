#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class UserDefaults;
}

// The editor's own rule on top of its update client: a newer release of the running major
// version is offered as usual; one of a higher major version is skipped and, while it is the
// newest, the client's automatic checks are off; a newest release without a download turns
// automatic downloads off. The policy turns back on only what it turned off itself.
class PaidUpgradeManager {
public:
    static const char* const kLastCheckDateKey;       // "lastCheckDateKey"
    static const char* const kLastAvailableUpdateKey; // "lastAvailableUpdateKey"
    static const char* const kDidDisableAutoDownloadKey;
    static const char* const kDidDisableAutoCheckKey;

    // The policy over `client`, keeping its state in `defaults` (the editor's own
    // preferences). It observes the client's finished runs from here on.
    PaidUpgradeManager(UpdateClient& client, Platform::UserDefaults& defaults,
                       QString currentVersion, Platform::Clock& clock = Platform::Clock::system());
    ~PaidUpgradeManager();
    PaidUpgradeManager(const PaidUpgradeManager&) = delete;
    PaidUpgradeManager& operator=(const PaidUpgradeManager&) = delete;

    // The editor's one manager, made at the first call over the shared update client; none
    // while the editor has no update client.
    static PaidUpgradeManager* sharedManager();
    static void install(std::unique_ptr<PaidUpgradeManager> manager);

    // At launch: reads the feed a second later when the last reading is older than the
    // client's check interval.
    void performPaidUpgradeCheck();

    bool hasPassedUpdateCheckInterval() const;
    // Reads the feed; `completion` runs after a reading that listed at least one release.
    void performManualUpdateCheck(std::function<void()> completion = {});
    void processAppcast(const AppcastFeed::Items& items);
    std::optional<AppcastItem> determineBestAppcastItem(const AppcastFeed::Items& items) const;
    void toggleAutoupdatesIfNeeded();
    bool shouldDisableAutoUpdates(const QString& skippedVersion,
                                  const QString& availableVersion) const;
    bool shouldSkipUpdate(const QString& availableVersion) const;

    QString currentVersion() const { return m_currentVersion; }
    QString lastAvailableVersion() const;
    QString lastSkippedVersion() const;

private:
    void afterUpdateRun();

    UpdateClient& m_client;
    Platform::UserDefaults& m_defaults;
    QString m_currentVersion;
    Platform::Clock& m_clock;
    Platform::ObserverToken m_runObserver;
    Platform::Timer m_launchCheck;
    std::unique_ptr<AppcastFeed> m_feed;
    bool m_reading = false;
};
