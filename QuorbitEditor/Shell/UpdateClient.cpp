/*
 * Reads a JSON list of releases from the network, picks the newest one worth offering and lets the
 * user open its page, skip it or wait. A run starts in checkForUpdates(), from the timer or from a
 * caller; AppcastFeed fetches and parses the list, itemToOffer() chooses, and the offer callback
 * shows the choice. The end of a run is announced by a notification, whatever its result. Settings
 * are read from the preferences whenever they are needed, so a change reaches the next use without
 * a restart, except for the check interval, which is fixed when the timer is set up.
 */
#include "QuorbitEditor/Shell/UpdateClient.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Workspace.h"
#include "Platform/Network/WebFetch.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

// Within this domain, code 1 means the data is no usable feed and code 2 that the address was
// refused before any request.
const char* const kFeedErrorDomain = "com.korvane.vistrel.UpdateFeed";
// A feed lists a handful of releases; anything near the download limit is no feed.
constexpr qint64 kMaxFeedBytes = 1024 * 1024;

// A missing value, one that is no text and a malformed address all come out as an empty QUrl, so
// readers need only test isEmpty().
QUrl urlFromText(const QJsonValue& value) {
    const QUrl url(value.toString(), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// Not owned: the destructor clears it, so the pointer does not outlive the installed client.
FeedUpdateClient* g_sharedUpdater = nullptr;

} // namespace

const char* const UpdateClient::kUpdateRunFinishedNotification =
    "com.korvane.vistrel.updateClientDidFinishUpdateRun";

UpdateClient::~UpdateClient() = default;

std::optional<AppcastFeed::Items> AppcastFeed::parse(const QByteArray& data,
                                                     Platform::Error* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Fills the error only if the caller passed one, and returns none either way, so the checks
    // below can report and leave in one statement.
    const auto fail = [error](const QString& message) -> std::optional<Items> {
        if (error)
            *error = {QString::fromLatin1(kFeedErrorDomain), 1, message, {}, {}};
        return std::nullopt;
    };
    if (parseError.error != QJsonParseError::NoError)
        return fail(
            QStringLiteral("The update feed is not readable: %1").arg(parseError.errorString()));
    // An empty "items" array passes this test and gives an empty list, which is a feed without
    // releases and not an error.
    if (!document.isObject() || !document.object().value(QLatin1String("items")).isArray())
        return fail(QStringLiteral("The update feed lists no releases."));
    Items items;
    for (const QJsonValue& entry : document.object().value(QLatin1String("items")).toArray()) {
        if (!entry.isObject()) {
            items.emplace_back(std::nullopt);
            continue;
        }
        const QJsonObject object = entry.toObject();
        AppcastItem item;
        // toString() gives an empty text for anything but a JSON string, so "version": 5 written
        // as a number counts as missing, and itemToOffer() passes over such an item.
        item.versionString = object.value(QLatin1String("version")).toString();
        item.displayVersionString = object.value(QLatin1String("displayVersion")).toString();
        item.infoURL = urlFromText(object.value(QLatin1String("infoURL")));
        item.fileURL = urlFromText(object.value(QLatin1String("fileURL")));
        items.emplace_back(std::move(item));
    }
    return items;
}

std::unique_ptr<AppcastFeed> AppcastFeed::fetch(const QUrl& url, const QByteArray& userAgent,
                                                const QList<QPair<QByteArray, QByteArray>>& headers,
                                                Completion done) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<AppcastFeed> feed(new AppcastFeed);
    const bool loopback =
        url.scheme() == QLatin1String("http") &&
        (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
    if (url.scheme() != QLatin1String("https") && !loopback) {
        Platform::log("The update feed %@ is not read: only https feeds are", url.toString());
        const Platform::Error error{QString::fromLatin1(kFeedErrorDomain),
                                    2,
                                    QStringLiteral("The update feed's address is not https."),
                                    {},
                                    {}};
        // The refusal is delivered through the queue, so the caller holds the returned feed before
        // `done` runs. The weak pointer expires with the feed, and a feed dropped in the meantime
        // gets no answer.
        std::weak_ptr<bool> alive = feed->m_alive;
        Platform::DispatchQueue::main()->async([alive, done = std::move(done), error] {
            if (alive.lock())
                done({}, error);
        });
        return feed;
    }
    Platform::WebFetch::Options options;
    options.maxBytes = kMaxFeedBytes;
    if (!userAgent.isEmpty())
        options.headers.append({QByteArrayLiteral("User-Agent"), userAgent});
    options.headers.append(headers);
    // The feed owns the fetch, so it has to be kept until the answer has come.
    feed->m_fetch = Platform::WebFetch::start(
        url, std::move(options),
        [done = std::move(done)](std::optional<QByteArray> body,
                                 const Platform::Error& fetchError) {
            if (!body) {
                done({}, fetchError);
                return;
            }
            Platform::Error error;
            // A body that arrived can still be no feed. The completion then gets an empty list
            // with the parse error, and after a good parse a null error, so the error and not the
            // list's length tells failure.
            const std::optional<Items> items = parse(*body, &error);
            done(items ? *items : Items{}, items ? Platform::Error{} : error);
        });
    return feed;
}

AppcastFeed::~AppcastFeed() = default;

const char* const FeedUpdateClient::kAutomaticChecksKey = "updateClientAutomaticChecks";
const char* const FeedUpdateClient::kAutomaticDownloadsKey = "updateClientAutomaticDownloads";
const char* const FeedUpdateClient::kCheckIntervalKey = "updateClientCheckInterval";
const char* const FeedUpdateClient::kFeedURLKey = "updateClientFeedURL";
const char* const FeedUpdateClient::kSkippedVersionKey = "updateClientSkippedVersion";

FeedUpdateClient::FeedUpdateClient(Platform::UserDefaults& defaults, QString currentVersion,
                                   QUrl defaultFeedURL, Offer offer)
    : m_defaults(defaults), m_currentVersion(std::move(currentVersion)),
      m_defaultFeedURL(std::move(defaultFeedURL)), m_offer(std::move(offer)) {
    if (!m_offer) {
        // Used when the caller gave no offer of its own. It captures this client, which also owns
        // the callback.
        m_offer = [this](const AppcastItem& item) {
            const auto tr = [](const char* text) {
                return QCoreApplication::translate("FeedUpdateClient", text);
            };
            // The display version is only for showing and may be missing; comparing and skipping
            // go by versionString.
            const QString shown = item.displayVersionString.isEmpty() ? item.versionString
                                                                      : item.displayVersionString;
            Platform::Alert alert;
            alert.style = Platform::Alert::Style::Informational;
            alert.messageText = tr("A new version of Vistrel is available");
            alert.informativeText =
                tr("Vistrel %1 is available. Its download page opens in your browser; install it "
                   "with your system's software tools.")
                    .arg(shown);
            alert.buttons = {tr("Open Download Page"), tr("Skip This Version"), tr("Later")};
            const int answer = alert.runModal();
            if (answer == Platform::Alert::kFirstButtonReturn) {
                // Opens nothing when neither address of the item is acceptable.
                if (const std::optional<QUrl> page = addressToOpen(item))
                    Platform::Workspace::shared().openUrl(*page);
            } else if (answer == Platform::Alert::kSecondButtonReturn) {
                // Only this answer is remembered. After "Later" nothing is stored, so the next run
                // offers the same release again.
                setSkippedVersion(item.versionString);
            }
        };
    }
}

std::optional<QUrl> FeedUpdateClient::addressToOpen(const AppcastItem& item) {
    for (const QUrl& address : {item.infoURL, item.fileURL}) {
        // A missing address is normal and passed over without a log entry, unlike a refused one.
        if (address.isEmpty())
            continue;
        // The host is tested too, since an address can have the https scheme and still name no
        // server. A refused page does not end the search: with a file: page and an https download,
        // the download is returned.
        if (address.scheme() == QLatin1String("https") && !address.host().isEmpty())
            return address;
        Platform::log("The update feed's address %@ is refused: only https addresses are opened",
                      address.toString());
    }
    return std::nullopt;
}

FeedUpdateClient::~FeedUpdateClient() {
    // Clears the pointer only if it is this client's, so destroying an older client leaves one
    // installed after it in place.
    if (g_sharedUpdater == this)
        g_sharedUpdater = nullptr;
}

FeedUpdateClient* FeedUpdateClient::sharedUpdater() {
    return g_sharedUpdater;
}

// Takes no ownership: the caller keeps the client alive, and a null pointer leaves no shared
// updater.
void FeedUpdateClient::install(FeedUpdateClient* client) {
    g_sharedUpdater = client;
}

bool FeedUpdateClient::automaticallyChecksForUpdates() const {
    return m_defaults.boolForKey(QString::fromLatin1(kAutomaticChecksKey));
}

void FeedUpdateClient::setAutomaticallyChecksForUpdates(bool on) {
    m_defaults.setBool(on, QString::fromLatin1(kAutomaticChecksKey));
}

bool FeedUpdateClient::automaticallyDownloadsUpdates() const {
    return m_defaults.boolForKey(QString::fromLatin1(kAutomaticDownloadsKey));
}

void FeedUpdateClient::setAutomaticallyDownloadsUpdates(bool on) {
    m_defaults.setBool(on, QString::fromLatin1(kAutomaticDownloadsKey));
}

std::chrono::seconds FeedUpdateClient::updateCheckInterval() const {
    const qint64 stored = m_defaults.integerForKey(QString::fromLatin1(kCheckIntervalKey));
    // Zero or a negative number would make no usable interval, so the default of 24 * 60 * 60 =
    // 86400 seconds, one day, stands in.
    return stored > 0 ? std::chrono::seconds(stored) : kDefaultCheckInterval;
}

QUrl FeedUpdateClient::feedURL() const {
    const QString stored = m_defaults.stringForKey(QString::fromLatin1(kFeedURLKey));
    return stored.isEmpty() ? m_defaultFeedURL : QUrl(stored);
}

// Setting an empty URL stores an empty text, which feedURL() treats as unset, so this brings the
// default feed back.
void FeedUpdateClient::setFeedURL(const QUrl& url) {
    m_defaults.setObject(url.toString(QUrl::FullyEncoded), QString::fromLatin1(kFeedURLKey));
}

QByteArray FeedUpdateClient::userAgentString() const {
    return QByteArrayLiteral("Vistrel/") + m_currentVersion.toUtf8() +
           QByteArrayLiteral(" (Linux)");
}

QList<QPair<QByteArray, QByteArray>> FeedUpdateClient::httpHeaders() const {
    return {};
}

QString FeedUpdateClient::skippedVersion() const {
    return m_defaults.stringForKey(QString::fromLatin1(kSkippedVersionKey));
}

void FeedUpdateClient::setSkippedVersion(const QString& version) {
    // An empty version removes the key, so nothing is skipped any longer.
    if (version.isEmpty())
        m_defaults.removeObjectForKey(QString::fromLatin1(kSkippedVersionKey));
    else
        m_defaults.setObject(version, QString::fromLatin1(kSkippedVersionKey));
}

// One pass that keeps the best candidate so far. With version 3 running and 2, 5, none, 4 listed,
// 2 is not newer, 5 is taken, the empty entry is passed over and 4 does not beat 5, so 5 is
// offered; with 5 skipped it is 4.
std::optional<AppcastItem> FeedUpdateClient::itemToOffer(const AppcastFeed::Items& items) const {
    std::optional<AppcastItem> best;
    const QString skipped = skippedVersion();
    for (const std::optional<AppcastItem>& item : items) {
        // The skipped version may match either text of an item. The display text is compared only
        // when something is skipped: otherwise an item without one would equal the empty skipped
        // version and never be offered.
        if (!item || item->versionString.isEmpty() || item->versionString == skipped ||
            (!skipped.isEmpty() && item->displayVersionString == skipped))
            continue;
        if (!VersionCompare::versionIsGreaterThan(item->versionString, m_currentVersion))
            continue;
        // Only a greater version replaces the best, so of two equal ones the first listed stays.
        if (!best || VersionCompare::versionIsGreaterThan(item->versionString, best->versionString))
            best = item;
    }
    return best;
}

void FeedUpdateClient::startAutomaticChecks() {
    startAutomaticChecks(Platform::Clock::system());
}

void FeedUpdateClient::startAutomaticChecks(Platform::Clock& clock) {
    // The interval is read once, here; a new value takes effect when this is called again, which
    // also replaces the timer.
    m_automaticChecks = clock.schedule(
        std::chrono::duration_cast<std::chrono::milliseconds>(updateCheckInterval()),
        [this] {
            // Asked at each tick, so switching automatic checks on or off works while the timer
            // keeps running.
            if (automaticallyChecksForUpdates())
                checkForUpdates();
        },
        true);
}

void FeedUpdateClient::checkForUpdates() {
    if (m_isRunning)
        return;
    const QUrl url = feedURL();
    const auto finished = [this] {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kUpdateRunFinishedNotification), this);
    };
    // Without an address there is nothing to fetch, but the notification is still posted, so
    // whoever waits for the end of the run is not left waiting.
    if (url.isEmpty()) {
        finished();
        return;
    }
    Platform::log("checkForUpdates: the update client reads the feed at %@", url.toString());
    // Set before the fetch begins and cleared in its answer, which comes later and not from within
    // fetch().
    m_isRunning = true;
    // A finished feed object stays until the next run replaces it: it is not dropped inside
    // its own answer.
    m_running = AppcastFeed::fetch(
        url, userAgentString(), httpHeaders(),
        [this, finished](const AppcastFeed::Items& items, const Platform::Error& error) {
            m_isRunning = false;
            if (!error.isNull())
                Platform::log("The update feed was not read: %@", error.description());
            else if (const std::optional<AppcastItem> item = itemToOffer(items))
                m_offer(*item);
            // Posted after the offer has returned, so with the default offer the user's answer,
            // such as a skipped version, is already stored when observers hear of it.
            finished();
        });
}
