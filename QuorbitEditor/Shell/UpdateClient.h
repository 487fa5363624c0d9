#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {
class UserDefaults;
class WebFetch;
} // namespace Platform

// One release the update feed announces.
struct AppcastItem {
    QString versionString;
    QString displayVersionString;
    QUrl infoURL; // the release's web page
    QUrl fileURL; // its download; empty for an announcement without one
};

// The update feed, read once in the background. The feed is a JSON object whose "items" array
// lists the releases in the maker's order; each item is an object with the texts "version",
// "displayVersion", "infoURL" and "fileURL", any of them may be missing. An entry that is no
// object stays in the list as none, so a reader can tell a feed of unknown entries apart.
class AppcastFeed {
public:
    using Items = std::vector<std::optional<AppcastItem>>;
    using Completion = std::function<void(const Items& items, const Platform::Error& error)>;

    // Parses a feed; none with the error when it is no feed at all.
    static std::optional<Items> parse(const QByteArray& data, Platform::Error* error);

    // Reads the feed at `url` with the client's user agent and header fields; `done` runs
    // once, later, on the calling thread, unless the returned feed is dropped first. Only an
    // https feed is read (http only from this machine's loopback); any other is an error.
    static std::unique_ptr<AppcastFeed> fetch(const QUrl& url, const QByteArray& userAgent,
                                              const QList<QPair<QByteArray, QByteArray>>& headers,
                                              Completion done);
    ~AppcastFeed();

private:
    AppcastFeed() = default;
    std::unique_ptr<Platform::WebFetch> m_fetch;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What the editor's update policy needs of its update client. The client never installs
// anything: a Linux installation belongs to its package manager, so an offered release opens
// its download page in the browser.
class UpdateClient {
public:
    // Posted on the default notification centre, with the client as object, after each of the
    // client's update runs, those the user starts included.
    static const char* const kUpdateRunFinishedNotification;

    virtual ~UpdateClient();

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
    virtual std::chrono::seconds updateCheckInterval() const = 0;
    virtual QUrl feedURL() const = 0;
    virtual void setFeedURL(const QUrl& url) = 0;
    virtual QByteArray userAgentString() const = 0;
    virtual QList<QPair<QByteArray, QByteArray>> httpHeaders() const = 0;
    // The version the client does not offer; empty when none.
    virtual QString skippedVersion() const = 0;
    virtual void setSkippedVersion(const QString& version) = 0;
};

// The editor's update client: its settings in the editor's own preferences, its runs reading
// the feed and offering the newest release that is newer than the running one and not
// skipped, by opening the release's page.
class FeedUpdateClient final : public UpdateClient {
public:
    static const char* const kAutomaticChecksKey;
    static const char* const kAutomaticDownloadsKey;
    static const char* const kCheckIntervalKey;
    static const char* const kFeedURLKey;
    static const char* const kSkippedVersionKey;
    static constexpr std::chrono::seconds kDefaultCheckInterval{24 * 60 * 60};

    // `offer` shows a newer release; by default the user is asked whether to open its page
    // (or its download) in the browser, to skip that version, or to wait.
    using Offer = std::function<void(const AppcastItem& item)>;
    FeedUpdateClient(Platform::UserDefaults& defaults, QString currentVersion, QUrl defaultFeedURL,
                     Offer offer = {});
    ~FeedUpdateClient() override;

    static FeedUpdateClient* sharedUpdater();
    static void install(FeedUpdateClient* client);

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::chrono::seconds updateCheckInterval() const override;
    QUrl feedURL() const override;
    void setFeedURL(const QUrl& url) override;
    QByteArray userAgentString() const override;
    QList<QPair<QByteArray, QByteArray>> httpHeaders() const override;
    QString skippedVersion() const override;
    void setSkippedVersion(const QString& version) override;

    // Runs an update run every check interval while automatic checks are on.
    void startAutomaticChecks(Platform::Clock& clock);
    void startAutomaticChecks();

    // One update run: reads the feed, offers what it finds and posts that the run finished,
    // also when the feed could not be read. A run while one goes on is not started.
    void checkForUpdates();
    // The release a run offers from these items: the newest one newer than the running
    // version and not the skipped one.
    std::optional<AppcastItem> itemToOffer(const AppcastFeed::Items& items) const;
    // The address an offer may hand the browser: the release's page, else its download, and
    // only an https one, as the feed's maker could write anything there (a local file, a
    // script). Refused addresses are logged; none when nothing may be opened.
    static std::optional<QUrl> addressToOpen(const AppcastItem& item);

private:
    Platform::UserDefaults& m_defaults;
    QString m_currentVersion;
    QUrl m_defaultFeedURL;
    Offer m_offer;
    std::unique_ptr<AppcastFeed> m_running;
    bool m_isRunning = false;
    Platform::Timer m_automaticChecks;
};
