#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Limits.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

inline constexpr const char* kWebFetchErrorDomain = "com.korvane.vistrel.WebFetch";

// Reads the contents of an address without blocking the thread that asks: the answer comes
// later on that thread's event loop. Every read is bounded: only the allowed schemes (also
// after a redirect), at most `maxBytes` (a larger announced or received body is refused), and
// a deadline for the whole transfer, so a stalled server costs a time-out, never a hang.
class WebFetch {
public:
    enum ErrorCode {
        SchemeRefused = 1, // the address or a redirect uses a scheme that is not allowed
        TooLarge = 2,      // the body is larger than the limit
        TimedOut = 3,      // the transfer did not end before the deadline
        NetworkFailed = 4, // the connection or the server failed (HTTP status 400 and up too)
        NotWanted = 5,     // the first bytes were turned down by the caller
        HostRefused = 6,   // the host is not one this process may reach (also after a redirect)
    };

    // The hosts a process may reach: the environment's VISTREL_REACHABLE_HOSTS, a comma-
    // separated list of host names and addresses, when it is set (the test sandbox sets the
    // loopback ones, so nothing a test starts reaches outside the machine); any host when not.
    // An address without a host (data:) is always reachable.
    static bool isReachableHost(const QUrl& url);

    struct Options {
        QStringList schemes{QStringLiteral("http"), QStringLiteral("https")};
        qint64 maxBytes = Limits::kMaxWebFetchBytes;
        std::chrono::milliseconds timeout{Limits::kWebFetchTimeoutMs};
        // Asked once with the first `headBytes` bytes (or the whole body when it is shorter);
        // false stops the transfer with NotWanted, so a caller that only wants one kind of
        // content does not download another.
        std::function<bool(const QByteArray& head)> acceptHead;
        int headBytes = 64;
        // Request header lines sent as given (a user agent, a feed's own fields).
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    // The body, or none with the error.
    using Completion = std::function<void(std::optional<QByteArray> body, const Error& error)>;

    // Starts the read; `done` runs once, later, on the calling thread, unless the returned
    // fetch is dropped or cancelled first. Must be called on a thread with an event loop.
    static std::unique_ptr<WebFetch> start(const QUrl& url, Options options, Completion done);

    virtual ~WebFetch();
    WebFetch(const WebFetch&) = delete;
    WebFetch& operator=(const WebFetch&) = delete;

    // Stops the transfer; `done` is not called any more.
    virtual void cancel() = 0;
    virtual bool isFinished() const = 0;

protected:
    WebFetch() = default;
};

} // namespace Platform
