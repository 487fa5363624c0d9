#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The phones this desktop pairs with. Each pairing code carries a fresh identifier and a
// 256-bit secret. A code no phone used expires after ten minutes; a used one stays until it
// is forgotten or the ninth phone pushes the oldest out. The record (identifiers, dates, the
// confirmed flag) lives in the helper's own preferences; the secrets only in the desktop's
// keyring. Without a keyring (or with one that is locked or would ask for a password),
// pairings last for the run. The keyring answers later, on the main queue: a new code pairs
// at once, and a stored one pairs again once its secret was read.
class KRVConnectServerDatabase : public std::enable_shared_from_this<KRVConnectServerDatabase> {
public:
    static constexpr const char* kPreferenceKey = "KRVConnectServiceDatabase";
    static constexpr std::chrono::minutes kUnusedCodeLifetime{10};
    static constexpr int kMaxPairedDevices = 8;

    // Where the record and the secrets are kept; tests give their own. The secrets' calls
    // never wait on the keyring: each answers through its callback, on the main queue (or at
    // once, within the call).
    struct Storage {
        std::function<QVariant()> loadRecord;
        std::function<void(const QVariant&)> saveRecord;
        // The keyring's refusal when the secret could not be kept; null when it was.
        std::function<void(const QString& identifier, const QByteArray& secret,
                           std::function<void(const Platform::Error& refusal)> answer)>
            storeSecret;
        std::function<void(const QString& identifier,
                           std::function<void(const std::optional<QByteArray>& secret)> answer)>
            loadSecret;
        std::function<void(const QString& identifier)> removeSecret;
    };

    struct Pairing {
        QString identifier;
        QByteArray secret;
        QDateTime created;
        bool confirmed = false;
        // The secret is only in memory (the keyring did not keep it, or has not answered
        // yet): this pairing ends with the run.
        bool forThisRunOnly = false;
        // A stored pairing whose secret the keyring has not handed back yet (or, locked, does
        // not hand back this run); it pairs nothing until then and stays in the record.
        bool secretPending = false;
    };

    // The helper's preferences and the keyring.
    static std::shared_ptr<KRVConnectServerDatabase>
    database(Platform::Clock& clock = Platform::Clock::system());
    KRVConnectServerDatabase(Storage storage, Platform::Clock& clock);

    QString serviceID() const;
    // A new code's identifier and secret, registered at once.
    Pairing addPairing();
    // The secret of a pairing that is still valid; none for an unknown, expired or
    // forgotten identifier (compared exactly, letter case too).
    std::optional<QByteArray> secretFor(const QString& identifier) const;
    bool hasQRCodeID(const QString& identifier) const { return secretFor(identifier).has_value(); }
    // The first request that passed the checks: the code now pairs a phone. Called on
    // connection threads; the record and the keyring are written on the main queue.
    void confirm(const QString& identifier);
    // Forgets every pairing ("Forget Paired Devices").
    void clearQRCodeIDs();
    int pairedDeviceCount() const;
    // Whether pairings outlive the run (a keyring keeps the secrets): true until the keyring
    // refused a secret.
    bool pairingsPersist() const;
    // Why they do not: the keyring's last refusal; null while they persist.
    Platform::Error keyringRefusal() const;
    // Told on the main queue when the keyring refused a secret, so pairings now last the run.
    void setPersistenceObserver(std::function<void()> observer);

private:
    void pruneLocked() const;
    // Removes from the keyring the secrets of pairings that ended; the keyring is asked on
    // the owner's thread only, never on a connection's.
    void removeEndedSecretsLocked();
    void saveLocked();
    QVariant recordLocked() const;
    void secretLoaded(const QString& identifier, const std::optional<QByteArray>& secret);
    void secretStored(const QString& identifier, const Platform::Error& refusal);

    Storage m_storage;
    Platform::Clock& m_clock;
    mutable std::mutex m_mutex;
    QString m_serviceID;
    mutable QHash<QString, Pairing> m_pairings;
    mutable QStringList m_endedSecrets;
    bool m_persist = true;
    Platform::Error m_keyringRefusal;
    std::function<void()> m_persistenceObserver;
    // Gone with the database: a keyring's late answer finds nothing to change.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
