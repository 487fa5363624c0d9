#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Ipc/RemoteOperation.h"

#include <QString>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

class BusCredentials;

// The client's end of a link to a remote object. Connecting looks the name up once and pins
// the process that owns it: when that process goes away or gives up the name the proxy
// becomes invalid for good, and a new connection is needed. Every call has a reply time-out.
class RemoteObjectProxy {
public:
    struct Options {
        std::chrono::milliseconds timeout = RemoteOperation::kDefaultTimeout;
        // The server must be this process (a child the caller started).
        std::optional<qint64> expectedProcessId;
        // Replaces the bus daemon's answers about the server; for tests.
        std::shared_ptr<BusCredentials> credentials;
    };
    struct Result {
        std::optional<QVariant> value; // set on success; invalid inside for nil or none
        Error error;
        bool ok() const { return value.has_value(); }
    };
    using Completion = std::function<void(const Result& result)>;

    // Connects to the server `name` serving `protocol`. No owner, an owner of another user or
    // not the expected process is an error; the look-up waits at most the time-out.
    static std::shared_ptr<RemoteObjectProxy> connect(const QString& name, const QString& protocol,
                                                      const Options& options, Error* error);
    static std::shared_ptr<RemoteObjectProxy> connect(const QString& name, const QString& protocol,
                                                      Error* error = nullptr);

    ~RemoteObjectProxy();
    RemoteObjectProxy(const RemoteObjectProxy&) = delete;
    RemoteObjectProxy& operator=(const RemoteObjectProxy&) = delete;

    // Waits for the result at most the time-out; safe on the main thread for that reason.
    std::optional<QVariant> call(const QString& selector, const QVariantList& arguments,
                                 Error* error = nullptr);
    // Delivers the result on the main queue; a time-out arrives as a TimedOut error.
    void callAsync(const QString& selector, const QVariantList& arguments, Completion completion);
    // A oneway operation: sent, never answered.
    bool send(const QString& selector, const QVariantList& arguments, Error* error = nullptr);

    bool isValid() const;
    // Runs on the main queue once the server is gone.
    ObserverToken onInvalidated(std::function<void()> handler);

    QString name() const;
    QString uniqueName() const;
    std::chrono::milliseconds timeout() const;

private:
    class State;
    explicit RemoteObjectProxy(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace Platform
