#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace Platform {

// Secrets (sign-in tokens) kept by the desktop's secret service (org.freedesktop.secrets on
// the session bus, through libsecret) under a name, in the default collection. A secret
// never reaches a log, an error text or a file of ours. Where no secret service runs, every
// call fails with kUnavailable; where the keyring is locked, every call fails at once with
// kLocked, and where it has no default keyring yet, a store fails at once with
// kNoDefaultKeyring (a read or removal finds nothing there), instead of asking for a password (a
// password dialog would hold the caller for as long as it stands). Callers then keep what they
// hold for the run only.
//
// Programs use the asynchronous calls: they run on the store's own thread, one after another
// in the order they were asked, and answer on the main queue, so no window or hot key ever
// waits on the keyring. The blocking calls are for that thread and for tests.
class SecretStore {
public:
    static constexpr const char* kErrorDomain = "SecretStore";
    enum ErrorCode : qint64 { kUnavailable = 1, kFailed = 2, kLocked = 3, kNoDefaultKeyring = 4 };

    // Whether a secret service answers on the session bus now (running or started on demand).
    static bool isAvailable();
    // Whether one runs now: reading at a program's start asks only then, so that a start
    // never waits on a keyring being started for it.
    static bool isRunning();
    // The kUnavailable error, for a caller that asked isRunning() and does not start one.
    static Error notRunningError();

    using Completion = std::function<void(bool done, const Error& error)>;
    using LoadCompletion =
        std::function<void(const std::optional<QByteArray>& secret, const Error& error)>;
    // Keeps `secret` under `name`, replacing what was there; `label` is what a keyring
    // manager shows for it.
    static void storeAsync(const QString& name, const QByteArray& secret, const QString& label,
                           Completion completion = {});
    // The secret under `name`: none when there is none (with a null error) or on failure.
    // With `onlyIfRunning`, a secret service that does not run yet is not started for it
    // (answering kUnavailable).
    static void loadAsync(const QString& name, LoadCompletion completion,
                          bool onlyIfRunning = false);
    // Removes the secret under `name`; removing one that is not there succeeds.
    static void removeAsync(const QString& name, Completion completion = {});

    // The same, blocking until the secret service answered.
    static bool store(const QString& name, const QByteArray& secret, const QString& label,
                      Error* error = nullptr);
    static std::optional<QByteArray> load(const QString& name, Error* error = nullptr);
    static bool remove(const QString& name, Error* error = nullptr);
};

} // namespace Platform
