#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class PendingInAppMessages;

namespace Platform {
class Clock;
class UserDefaults;
class WebFetch;
} // namespace Platform

// The remote tips: a JSON array of message objects read from the address in the editor
// preference "inAppMessagesFeedURL" (empty by default, so nothing is read until it is set),
// at most once a day and only while messages are switched on. Each message is queued once:
// the SHA-256 of its JSON goes into a bounded set of those already offered.
class RemoteMessageFeed {
public:
    static constexpr const char* kFeedURLKey = "inAppMessagesFeedURL";
    static constexpr const char* kLastReadKey = "inAppMessagesFeedLastRead";
    static constexpr const char* kOfferedKey = "inAppMessagesFeedOffered";
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;
    static constexpr int kMaxOffered = 500;

    struct Services {
        Platform::UserDefaults* defaults = nullptr; // the editor's own
        Platform::Clock* clock = nullptr;
        PendingInAppMessages* queue = nullptr;
        std::chrono::milliseconds timeout{10000};
    };

    // The feed of the shared queue, made on first use.
    static RemoteMessageFeed& shared();
    // https anywhere; plain http only to this machine.
    static bool isAllowedAddress(const QUrl& url);

    explicit RemoteMessageFeed(Services services);
    ~RemoteMessageFeed();
    RemoteMessageFeed(const RemoteMessageFeed&) = delete;
    RemoteMessageFeed& operator=(const RemoteMessageFeed&) = delete;

    // Starts a read when one is due; false when none was started.
    bool loadRemoteMessages();
    // Queues the new messages of a feed's body as the setting allows; the number queued.
    int takeMessages(const QByteArray& body);
    bool isReading() const { return m_fetch != nullptr; }

private:
    void finish(const std::optional<QByteArray>& body);

    Services m_services;
    std::unique_ptr<Platform::WebFetch> m_fetch;
};
