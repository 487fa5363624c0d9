#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Platform {

// Secrets (sign-in tokens) kept by the desktop's secret service (org.freedesktop.secrets on
// the session bus, through libsecret) under a name, in the default collection. A secret
// never reaches a log, an error text or a file of ours. Where no secret service runs, every
// call fails with kUnavailable, and callers keep what they hold for the run only.
// Blocking calls; main thread or any one thread at a time.
class SecretStore {
public:
    static constexpr const char* kErrorDomain = "SecretStore";
    enum ErrorCode : qint64 { kUnavailable = 1, kFailed = 2 };

    // Whether a secret service answers on the session bus now (running or started on demand).
    static bool isAvailable();
    // Whether one runs now: reading at a program's start asks only then, so that a start
    // never waits on a keyring being started for it.
    static bool isRunning();
    // Keeps `secret` under `name`, replacing what was there; `label` is what a keyring
    // manager shows for it.
    static bool store(const QString& name, const QByteArray& secret, const QString& label,
                      Error* error = nullptr);
    // The secret under `name`; none when there is none (with no error) or on failure.
    static std::optional<QByteArray> load(const QString& name, Error* error = nullptr);
    // Removes the secret under `name`; removing one that is not there succeeds.
    static bool remove(const QString& name, Error* error = nullptr);
};

} // namespace Platform
