#pragma once

#include "Platform/Core/Clock.h"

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
// keyring. Without a keyring, pairings last for the run.
class KRVConnectServerDatabase : public std::enable_shared_from_this<KRVConnectServerDatabase> {
public:
    static constexpr const char* kPreferenceKey = "KRVConnectServiceDatabase";
    static constexpr std::chrono::minutes kUnusedCodeLifetime{10};
    static constexpr int kMaxPairedDevices = 8;

    // Where the record and the secrets are kept; tests give their own.
    struct Storage {
        std::function<QVariant()> loadRecord;
        std::function<void(const QVariant&)> saveRecord;
        // False when the secret could not be kept (no keyring).
        std::function<bool(const QString& identifier, const QByteArray& secret)> storeSecret;
        std::function<std::optional<QByteArray>(const QString& identifier)> loadSecret;
        std::function<void(const QString& identifier)> removeSecret;
    };

    struct Pairing {
        QString identifier;
        QByteArray secret;
        QDateTime created;
        bool confirmed = false;
        // The secret is only in memory: this pairing ends with the run.
        bool forThisRunOnly = false;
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
    // Whether pairings outlive the run (a keyring keeps the secrets).
    bool pairingsPersist() const;

private:
    void pruneLocked() const;
    // Removes from the keyring the secrets of pairings that ended; the keyring is asked on
    // the owner's thread only, never on a connection's.
    void removeEndedSecretsLocked();
    void saveLocked();
    QVariant recordLocked() const;

    Storage m_storage;
    Platform::Clock& m_clock;
    mutable std::mutex m_mutex;
    QString m_serviceID;
    mutable QHash<QString, Pairing> m_pairings;
    mutable QStringList m_endedSecrets;
    bool m_persist = true;
};
