#include "QuorbitEditor/InAppMessages/RemoteMessageFeed.h"

#include "Platform/Core/Clock.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Network/WebFetch.h"
#include "QuorbitEditor/InAppMessages/CompactJson.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// libcrypto's SHA-256 is a plug-in (FeedDigestPlugIn.cpp), loaded at the first feed taken in.
constexpr const char* kDigestPlugInFileName = "QuorbitFeedDigest.so";
using Digest = void (*)(const QByteArray*, QByteArray*);

Digest feedDigest() {
    static const auto digest = Platform::PlugIns::resolveAs<Digest>(
        QLatin1String(kDigestPlugInFileName), "quorbitFeedMessageDigest");
    return digest;
}

} // namespace

RemoteMessageFeed& RemoteMessageFeed::shared() {
    static RemoteMessageFeed* feed = [] {
        Services services;
        services.defaults = &Platform::UserDefaults::standardUserDefaults();
        services.clock = &Platform::Clock::system();
        services.queue = &PendingInAppMessages::sharedMessages();
        // Lives as long as the editor process.
        return new RemoteMessageFeed(services);
    }();
    return *feed;
}

bool RemoteMessageFeed::isAllowedAddress(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

RemoteMessageFeed::RemoteMessageFeed(Services services) : m_services(std::move(services)) {
    if (!m_services.defaults)
        m_services.defaults = &Platform::UserDefaults::standardUserDefaults();
    if (!m_services.clock)
        m_services.clock = &Platform::Clock::system();
}

RemoteMessageFeed::~RemoteMessageFeed() = default;

bool RemoteMessageFeed::loadRemoteMessages() {
    PendingInAppMessages& queue = *m_services.queue;
    if (m_fetch || queue.messageSetting() == PendingInAppMessages::OptedOut)
        return false;
    const QString address = m_services.defaults->stringForKey(key(kFeedURLKey));
    if (address.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!isAllowedAddress(url)) {
        Platform::log("The in-app message feed is not read: only https addresses (http only to "
                      "this machine) are");
        return false;
    }
    const QDateTime now = m_services.clock->now();
    const QDateTime last = m_services.defaults->objectForKey(key(kLastReadKey)).toDateTime();
    if (last.isValid() && last <= now && last.secsTo(now) < 24 * 60 * 60)
        return false;
    Platform::WebFetch::Options options;
    options.schemes = {QStringLiteral("https"), QStringLiteral("http")};
    options.maxBytes = kMaxFeedBytes;
    options.timeout = m_services.timeout;
    queue.setLoadingMessages(true);
    m_fetch = Platform::WebFetch::start(
        url, options, [this](std::optional<QByteArray> body, const Platform::Error& error) {
            if (!body)
                Platform::log("The in-app message feed was not read: %@", error.message);
            finish(body);
        });
    return true;
}

void RemoteMessageFeed::finish(const std::optional<QByteArray>& body) {
    PendingInAppMessages& queue = *m_services.queue;
    // Once a day whatever came of it: a failing feed is not asked again at every start.
    m_services.defaults->setObject(m_services.clock->now(), key(kLastReadKey));
    queue.setLoadingMessages(false);
    // The queue file is rewritten only when a message was queued: most days' reads bring
    // nothing new. Either way the banner is told that reading has ended.
    if (body && takeMessages(*body) > 0)
        queue.saveMessages();
    else
        queue.postChangeLater();
    // This runs inside the fetch's own completion: it is let go on the next turn.
    std::shared_ptr<Platform::WebFetch> done(std::move(m_fetch));
    Platform::DispatchQueue::main()->async([done] {});
}

int RemoteMessageFeed::takeMessages(const QByteArray& body) {
    PendingInAppMessages& queue = *m_services.queue;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        Platform::log("The in-app message feed is not a list of messages");
        return 0;
    }
    const Digest digestOf = feedDigest();
    if (!digestOf) {
        // Nothing is marked offered, so the next read of the feed takes the same messages.
        Platform::log("The in-app message feed is not taken in: its digests' plug-in is missing");
        return 0;
    }
    QStringList offered = m_services.defaults->stringArrayForKey(key(kOfferedKey));
    QSet<QString> seen(offered.cbegin(), offered.cend());
    const qint64 setting = queue.messageSetting();
    const QDateTime now = m_services.clock->now();
    int queued = 0;
    for (const QJsonValue value : document.array()) {
        if (!value.isObject())
            continue;
        const QJsonObject object = value.toObject();
        // Both the writer and libcrypto's SHA-256 are several times Qt's own document writer and
        // digest over a feed of 1 MiB, with the same values.
        const QByteArray compact = CompactJson::write(object);
        QByteArray sha256;
        digestOf(&compact, &sha256);
        const QString digest = QString::fromLatin1(sha256.toHex());
        if (seen.contains(digest))
            continue;
        auto message = InAppMessage::fromJSONObject(object, now);
        if (!message)
            continue;
        if (message->messageType() == InAppMessage::Promotional &&
            setting != PendingInAppMessages::AllNotifications)
            continue;
        if (message->hasExpired(now))
            continue;
        if (!queue.appendMessage(message))
            continue;
        ++queued;
        offered.append(digest);
        seen.insert(digest);
    }
    while (offered.size() > kMaxOffered)
        offered.removeFirst();
    m_services.defaults->setObject(offered, key(kOfferedKey));
    return queued;
}
