/*
 * Reads an update feed, picks the release that matters to the running version and adjusts the
 * update client's automatic checks and downloads to it. A reading starts from the launch check,
 * from a direct call or after the client finishes a run. Its answer goes through processAppcast(),
 * which stores the release's version and sets the switches; the time of reading is saved next and
 * the completion runs last. What must outlast a launch is kept in the preferences, the skipped
 * version in the client.
 */
#include "QuorbitEditor/Shell/PaidUpgradeManager.h"

#include "Platform/Core/Log.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/ThemedControls.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QDateTime>

using namespace std::chrono_literals;

namespace {

std::unique_ptr<PaidUpgradeManager> g_sharedManager;

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

const char* const PaidUpgradeManager::kLastCheckDateKey = "lastCheckDateKey";
const char* const PaidUpgradeManager::kLastAvailableUpdateKey = "lastAvailableUpdateKey";
// These two flags record that a switch was turned off here and not by the user. They are stored in
// the preferences, so under a changed name an earlier flag would not be found and the switch would
// stay off.
const char* const PaidUpgradeManager::kDidDisableAutoDownloadKey =
    "paidUpgradeDidDisableAutoDownload";
const char* const PaidUpgradeManager::kDidDisableAutoCheckKey = "paidUpgradeDidDisableAutoCheck";

PaidUpgradeManager::PaidUpgradeManager(UpdateClient& client, Platform::UserDefaults& defaults,
                                       QString currentVersion, Platform::Clock& clock)
    : m_client(client), m_defaults(defaults), m_currentVersion(std::move(currentVersion)),
      m_clock(clock) {
    m_runObserver = Platform::NotificationCenter::defaultCenter().addObserverOnMainQueue(
        QString::fromLatin1(UpdateClient::kUpdateRunFinishedNotification), &client,
        [this](const Platform::Notification&) { afterUpdateRun(); });
}

PaidUpgradeManager::~PaidUpgradeManager() = default;

// Null until install() has handed over a manager, so callers have to test the result.
PaidUpgradeManager* PaidUpgradeManager::sharedManager() {
    return g_sharedManager.get();
}

// Takes ownership; a manager installed earlier is destroyed, and passing null leaves none.
void PaidUpgradeManager::install(std::unique_ptr<PaidUpgradeManager> manager) {
    g_sharedManager = std::move(manager);
}

void PaidUpgradeManager::performPaidUpgradeCheck() {
    if (!hasPassedUpdateCheckInterval())
        return;
    m_launchCheck = m_clock.schedule(1s, [this] { performManualUpdateCheck(); });
}

bool PaidUpgradeManager::hasPassedUpdateCheckInterval() const {
    const QVariant stored = m_defaults.objectForKey(key(kLastCheckDateKey));
    // A missing or invalid date counts as passed, so a first launch reads the feed.
    if (stored.metaType().id() != QMetaType::QDateTime || !stored.toDateTime().isValid())
        return true;
    const qint64 elapsed = stored.toDateTime().secsTo(m_clock.now());
    // Strictly greater: with an interval of 3600 seconds, 3600 elapsed is not enough and 3601 is.
    // A stored date in the future gives a negative number and so does not pass.
    return elapsed > m_client.updateCheckInterval().count();
}

void PaidUpgradeManager::performManualUpdateCheck(std::function<void()> completion) {
    const QUrl url = m_client.feedURL();
    // One reading at a time. A call turned away here does not run its completion, now or later.
    if (url.isEmpty() || m_reading)
        return;
    m_reading = true;
    Platform::log(QStringLiteral("The upgrade check reads the feed at %@"), url.toString());
    // The feed of an earlier reading is finished; replacing it here never drops it inside
    // its own answer.
    m_feed = AppcastFeed::fetch(
        url, m_client.userAgentString(), m_client.httpHeaders(),
        [this, completion = std::move(completion)](const AppcastFeed::Items& items,
                                                   const Platform::Error& error) {
            // Cleared ahead of the early returns below; left set after an error or an empty feed,
            // it would block every later reading.
            m_reading = false;
            // Unreadable feeds change nothing, and the next launch reads again.
            if (!error.isNull()) {
                Platform::log(QStringLiteral("The upgrade check did not read the feed: %@"),
                              error.description());
                return;
            }
            if (items.empty())
                return;
            // The order matters: the completion passed by afterUpdateRun() reads the version
            // stored here. The date is saved only after a feed with entries, so a failed or empty
            // reading does not put off the next launch check.
            processAppcast(items);
            m_defaults.setObject(m_clock.now(), key(kLastCheckDateKey));
            if (completion)
                completion();
        });
}

std::optional<AppcastItem>
PaidUpgradeManager::determineBestAppcastItem(const AppcastFeed::Items& items) const {
    // A single entry without a value rejects the whole feed, and the settings then stay as they
    // are. It also lets the loop below use each entry without a test.
    for (const std::optional<AppcastItem>& item : items) {
        if (!item)
            return std::nullopt;
    }
    const std::optional<qint64> currentMajor = majorVersionNumber(m_currentVersion);
    // Without a major number to compare with, the feed's last entry is taken, whatever its
    // version.
    if (m_currentVersion.isEmpty() || !currentMajor) {
        if (items.empty())
            return std::nullopt;
        return items.back();
    }
    std::optional<AppcastItem> sameMajor;
    std::optional<AppcastItem> otherMajor;
    for (const std::optional<AppcastItem>& item : items) {
        const QString& version = item->versionString;
        if (version.isEmpty() || !VersionCompare::versionIsGreaterThan(version, m_currentVersion))
            continue;
        const int itemMajor =
            VersionCompare::componentValue(version.section(QLatin1Char('.'), 0, 0));
        // The reference selects which of the two candidates this entry competes for.
        std::optional<AppcastItem>& candidate = itemMajor == *currentMajor ? sameMajor : otherMajor;
        // An entry replaces the candidate unless that one is greater, so of two equal versions the
        // later in the feed wins. Running 5.2 with 5.3, 6.0 and 5.4 listed, the candidates end as
        // 5.4 and 6.0, and 5.4 is returned; 6.0 would be returned only if no newer 5.x were
        // listed.
        if (!candidate || !VersionCompare::versionIsGreaterThan(candidate->versionString, version))
            candidate = item;
    }
    return sameMajor ? sameMajor : otherMajor;
}

void PaidUpgradeManager::processAppcast(const AppcastFeed::Items& items) {
    const std::optional<AppcastItem> best = determineBestAppcastItem(items);
    if (!best)
        return;
    // An empty display version clears the stored one, so that a version from an earlier feed does
    // not go on steering the automatic checks.
    if (best->displayVersionString.isEmpty())
        m_defaults.removeObjectForKey(key(kLastAvailableUpdateKey));
    else
        m_defaults.setObject(best->displayVersionString, key(kLastAvailableUpdateKey));
    // A release with an information page but no file cannot be downloaded. The flag is set only if
    // downloads were on, so a user who had them off does not find them turned on later.
    if (!best->infoURL.isEmpty() && best->fileURL.isEmpty()) {
        if (m_client.automaticallyDownloadsUpdates()) {
            m_defaults.setBool(true, key(kDidDisableAutoDownloadKey));
            m_client.setAutomaticallyDownloadsUpdates(false);
        }
    } else if (m_defaults.boolForKey(key(kDidDisableAutoDownloadKey))) {
        m_defaults.setBool(false, key(kDidDisableAutoDownloadKey));
        m_client.setAutomaticallyDownloadsUpdates(true);
    }
    // Comes last because it reads the available version stored above.
    toggleAutoupdatesIfNeeded();
}

void PaidUpgradeManager::toggleAutoupdatesIfNeeded() {
    // Follows the same pattern as the downloads: the flag is set only when the checks were on, and
    // cleared when they are turned on again, so this happens once for each time they were turned
    // off.
    if (shouldDisableAutoUpdates(lastSkippedVersion(), lastAvailableVersion())) {
        if (m_client.automaticallyChecksForUpdates()) {
            m_defaults.setBool(true, key(kDidDisableAutoCheckKey));
            m_client.setAutomaticallyChecksForUpdates(false);
        }
    } else if (m_defaults.boolForKey(key(kDidDisableAutoCheckKey))) {
        m_defaults.setBool(false, key(kDidDisableAutoCheckKey));
        m_client.setAutomaticallyChecksForUpdates(true);
    }
}

bool PaidUpgradeManager::shouldDisableAutoUpdates(const QString& skippedVersion,
                                                  const QString& availableVersion) const {
    // With no skipped version the major counts as 0, which an available 6.0 does not match, so
    // checks stay on. Running 5.2 with 6.0 skipped, an available 6.1 gives true, 7.0 gives false
    // because that major was not skipped, and once 6.x itself is running the result is false
    // again.
    const qint64 skippedMajor = majorVersionNumber(skippedVersion).value_or(0);
    if (availableVersion.isEmpty())
        return false;
    const std::optional<qint64> availableMajor = majorVersionNumber(availableVersion);
    if (!availableMajor || *availableMajor != skippedMajor)
        return false;
    const std::optional<qint64> currentMajor = majorVersionNumber(m_currentVersion);
    if (currentMajor && *currentMajor == skippedMajor)
        return false;
    return true;
}

bool PaidUpgradeManager::shouldSkipUpdate(const QString& availableVersion) const {
    const std::optional<qint64> availableMajor = majorVersionNumber(availableVersion);
    const std::optional<qint64> currentMajor = majorVersionNumber(m_currentVersion);
    // Both majors must be known, and only a higher one is skipped: from 5.2, 6.0 is skipped and
    // 5.9 is not.
    return availableMajor && currentMajor && *currentMajor < *availableMajor;
}

QString PaidUpgradeManager::lastAvailableVersion() const {
    return m_defaults.stringForKey(key(kLastAvailableUpdateKey));
}

QString PaidUpgradeManager::lastSkippedVersion() const {
    return m_client.skippedVersion();
}

void PaidUpgradeManager::afterUpdateRun() {
    // The reading has already adjusted the checks, but with the old skipped version. Once a new
    // one is set they must be adjusted again, or they would stay on until the next reading.
    performManualUpdateCheck([this] {
        const QString available = lastAvailableVersion();
        if (shouldSkipUpdate(available))
            m_client.setSkippedVersion(available);
        toggleAutoupdatesIfNeeded();
    });
}
