/*
 * Keeps the pairings between this machine and phones: the list in a preferences record, the
 * secrets in the keyring. A pairing starts as an unused code that expires, becomes lasting through
 * confirm(), and is written to the record only once the keyring has its secret. Pairings read back
 * at start wait for their secrets, and secretFor() gives nothing for them until then. Methods
 * ending in Locked expect m_mutex to be held; identifiers of ended pairings gather in
 * m_endedSecrets until removeEndedSecretsLocked() passes them to the keyring.
 */
#include "Libraries/KRVConnect/KRVConnectServer/KRVConnectServerDatabase.h"

#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectRequestSigning.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Ipc/SecretStore.h"

#include <QUuid>

#include <algorithm>

namespace {

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString secretName(const QString& identifier) {
    return QStringLiteral("Vistrel.krvconnect:") + identifier;
}

} // namespace

std::shared_ptr<KRVConnectServerDatabase>
KRVConnectServerDatabase::database(Platform::Clock& clock) {
    Storage storage;
    const QString key = QLatin1String(kPreferenceKey);
    storage.loadRecord = [key] {
        return Platform::UserDefaults::standardUserDefaults().objectForKey(key);
    };
    storage.saveRecord = [key](const QVariant& record) {
        Platform::UserDefaults::standardUserDefaults().setObject(record, key);
    };
    // A keyring that does not run is not started for a pairing.
    storage.storeSecret = [](const QString& identifier, const QByteArray& secret,
                             std::function<void(const Platform::Error&)> answer) {
        // This answer comes before storeSecret returns, so a caller must not hold a lock that its
        // answer takes.
        if (!Platform::SecretStore::isRunning()) {
            answer(Platform::SecretStore::notRunningError());
            return;
        }
        Platform::SecretStore::storeAsync(
            secretName(identifier), secret, QStringLiteral("Vistrel mobile sharing pairing"),
            [answer](bool stored, const Platform::Error& error) {
                if (!stored)
                    Platform::log(QStringLiteral("The pairing lasts this run only: %@"),
                                  error.description());
                // A null error means stored; secretStored() reads it that way.
                answer(stored ? Platform::Error() : error);
            });
    };
    storage.loadSecret = [](const QString& identifier,
                            std::function<void(const std::optional<QByteArray>&)> answer) {
        Platform::SecretStore::loadAsync(
            secretName(identifier),
            [answer](const std::optional<QByteArray>& secret, const Platform::Error& error) {
                // A locked keyring still holds the secret: the pairing stays in the record
                // (pairing nothing this run) rather than being forgotten at the next write.
                if (error.code == Platform::SecretStore::kLocked)
                    return;
                answer(secret);
            },
            true);
    };
    storage.removeSecret = [](const QString& identifier) {
        if (Platform::SecretStore::isRunning())
            Platform::SecretStore::removeAsync(secretName(identifier));
    };
    return std::make_shared<KRVConnectServerDatabase>(std::move(storage), clock);
}

// Takes at most 64 pairings from the record and skips those without an identifier or a valid date.
// Expired codes go before any secret is asked for. A service ID made here reaches the record with
// the next save.
KRVConnectServerDatabase::KRVConnectServerDatabase(Storage storage, Platform::Clock& clock)
    : m_storage(std::move(storage)), m_clock(clock) {
    const QVariantMap record =
        m_storage.loadRecord ? m_storage.loadRecord().toMap() : QVariantMap();
    m_serviceID = record.value(QStringLiteral("serviceID")).toString();
    if (m_serviceID.isEmpty())
        m_serviceID = newIdentifier();
    const QVariantList pairings = record.value(QStringLiteral("pairings")).toList();
    for (const QVariant& item : pairings.mid(0, 64)) {
        const QVariantMap entry = item.toMap();
        Pairing pairing;
        pairing.identifier = entry.value(QStringLiteral("identifier")).toString();
        pairing.created = entry.value(QStringLiteral("created")).toDateTime();
        pairing.confirmed = entry.value(QStringLiteral("confirmed")).toBool();
        if (pairing.identifier.isEmpty() || !pairing.created.isValid() || !m_storage.loadSecret)
            continue;
        pairing.secretPending = true;
        m_pairings.insert(pairing.identifier, pairing);
    }
    pruneLocked();
    removeEndedSecretsLocked();
    // The loop runs over a copy of the keys because an answer that comes at once may erase its
    // pairing from m_pairings.
    const QStringList pending = m_pairings.keys();
    for (const QString& identifier : pending) {
        m_storage.loadSecret(identifier, [this, alive = std::weak_ptr<bool>(m_alive),
                                          identifier](const std::optional<QByteArray>& secret) {
            // An answer that comes after the database has ended finds the token expired and does
            // not touch this.
            if (alive.lock())
                secretLoaded(identifier, secret);
        });
    }
}

void KRVConnectServerDatabase::secretLoaded(const QString& identifier,
                                            const std::optional<QByteArray>& secret) {
    std::lock_guard lock(m_mutex);
    const auto it = m_pairings.find(identifier);
    if (it == m_pairings.end() || !it->secretPending)
        return;
    // A pairing whose secret is gone pairs nothing; the next write of the record drops it.
    if (!secret || secret->size() != ConnectRequestSigning::kSecretBytes) {
        m_pairings.erase(it);
        return;
    }
    it->secret = *secret;
    it->secretPending = false;
}

// Takes the keyring's answer for one new pairing. Success lets the record name it; a refusal
// leaves it working for this run only.
void KRVConnectServerDatabase::secretStored(const QString& identifier,
                                            const Platform::Error& refusal) {
    const bool stored = refusal.isNull();
    std::function<void()> observer;
    {
        std::lock_guard lock(m_mutex);
        const bool changed = m_persist != stored || m_keyringRefusal.code != refusal.code;
        m_persist = stored;
        m_keyringRefusal = refusal;
        const auto it = m_pairings.find(identifier);
        if (it != m_pairings.end()) {
            it->forThisRunOnly = !stored;
            // Only now the record may name it: its secret is in the keyring.
            if (stored)
                saveLocked();
        } else if (stored && m_storage.removeSecret) {
            // The code ended while the keyring kept its secret.
            m_storage.removeSecret(identifier);
        }
        // The observer hears of a change only, and is copied here to be called after the lock is
        // released, so it may call pairingsPersist() or keyringRefusal().
        if (changed)
            observer = m_persistenceObserver;
    }
    if (observer)
        observer();
}

void KRVConnectServerDatabase::setPersistenceObserver(std::function<void()> observer) {
    std::lock_guard lock(m_mutex);
    m_persistenceObserver = std::move(observer);
}

QString KRVConnectServerDatabase::serviceID() const {
    std::lock_guard lock(m_mutex);
    return m_serviceID;
}

// Drops unconfirmed codes that have reached their lifetime; confirmed pairings do not expire. The
// bound is inclusive: were the lifetime 600 s, a code made at 12:00:00 would be gone at 12:10:00
// exactly. It only queues the secrets, so secretFor() can call it without going to the keyring.
void KRVConnectServerDatabase::pruneLocked() const {
    const QDateTime now = m_clock.now();
    for (auto it = m_pairings.begin(); it != m_pairings.end();) {
        const bool expired =
            !it->confirmed &&
            it->created.addSecs(std::chrono::seconds(kUnusedCodeLifetime).count()) <= now;
        if (expired)
            m_endedSecrets.append(it->identifier);
        it = expired ? m_pairings.erase(it) : std::next(it);
    }
}

void KRVConnectServerDatabase::removeEndedSecretsLocked() {
    if (m_storage.removeSecret) {
        for (const QString& identifier : std::as_const(m_endedSecrets))
            m_storage.removeSecret(identifier);
    }
    m_endedSecrets.clear();
}

// Holds no secrets. A pairing whose secret is still pending stays in, so a save made while the
// keyring is locked does not lose it.
QVariant KRVConnectServerDatabase::recordLocked() const {
    QVariantList pairings;
    for (const Pairing& pairing : m_pairings) {
        if (pairing.forThisRunOnly)
            continue;
        pairings.append(QVariantMap{{QStringLiteral("identifier"), pairing.identifier},
                                    {QStringLiteral("created"), pairing.created},
                                    {QStringLiteral("confirmed"), pairing.confirmed}});
    }
    return QVariantMap{{QStringLiteral("serviceID"), m_serviceID},
                       {QStringLiteral("pairings"), pairings},
                       {QStringLiteral("version"), QStringLiteral("2.0")}};
}

void KRVConnectServerDatabase::saveLocked() {
    if (m_storage.saveRecord)
        m_storage.saveRecord(recordLocked());
}

KRVConnectServerDatabase::Pairing KRVConnectServerDatabase::addPairing() {
    Pairing pairing;
    pairing.identifier = newIdentifier();
    pairing.secret = ConnectDigest::randomBytes(ConnectRequestSigning::kSecretBytes);
    pairing.created = m_clock.now();
    // Until the keyring kept its secret, the record does not name it.
    pairing.forThisRunOnly = true;
    {
        // The lock ends with this block, before the secret is handed to storeSecret, because
        // secretStored() takes it again and may be called at once.
        std::lock_guard lock(m_mutex);
        pruneLocked();
        // Codes shown but never used are bounded as paired phones are.
        QList<Pairing> unused;
        for (const Pairing& existing : std::as_const(m_pairings)) {
            if (!existing.confirmed)
                unused.append(existing);
        }
        std::sort(unused.begin(), unused.end(),
                  [](const Pairing& a, const Pairing& b) { return a.created < b.created; });
        // Makes room for the new code by dropping the oldest. Were the limit 4 with 5 unused
        // codes, i = 0 and i = 1 would pass (4 <= 5, 5 <= 5), leaving 3, and the new one makes 4.
        for (qsizetype i = 0; i + kMaxPairedDevices <= unused.size(); ++i) {
            m_pairings.remove(unused.at(i).identifier);
            m_endedSecrets.append(unused.at(i).identifier);
        }
        m_pairings.insert(pairing.identifier, pairing);
        removeEndedSecretsLocked();
        saveLocked();
    }
    // The code pairs at once; the keyring answers when it can.
    if (m_storage.storeSecret)
        m_storage.storeSecret(pairing.identifier, pairing.secret,
                              [this, alive = std::weak_ptr<bool>(m_alive),
                               identifier = pairing.identifier](const Platform::Error& refusal) {
                                  if (alive.lock())
                                      secretStored(identifier, refusal);
                              });
    else
        secretStored(pairing.identifier, Platform::SecretStore::notRunningError());
    std::lock_guard lock(m_mutex);
    // Read again because the keyring may have answered already and changed forThisRunOnly; the
    // local copy serves if the pairing has ended meanwhile.
    return m_pairings.value(pairing.identifier, pairing);
}

std::optional<QByteArray> KRVConnectServerDatabase::secretFor(const QString& identifier) const {
    std::lock_guard lock(m_mutex);
    pruneLocked();
    const auto it = m_pairings.constFind(identifier);
    if (it == m_pairings.constEnd() || it->secretPending)
        return std::nullopt;
    return it->secret;
}

// Makes a code a lasting pairing at its first use; an unknown or already confirmed identifier
// changes nothing, so repeated calls cause no further writes.
void KRVConnectServerDatabase::confirm(const QString& identifier) {
    std::lock_guard lock(m_mutex);
    auto it = m_pairings.find(identifier);
    if (it == m_pairings.end() || it->confirmed)
        return;
    it->confirmed = true;
    QList<Pairing> paired;
    for (const Pairing& pairing : std::as_const(m_pairings)) {
        if (pairing.confirmed)
            paired.append(pairing);
    }
    std::sort(paired.begin(), paired.end(),
              [](const Pairing& a, const Pairing& b) { return a.created < b.created; });
    // The new pairing is already counted, hence < where addPairing() has <=: were the limit 4 with
    // 5 paired, only the oldest goes. Age runs from the making of the code, not from its
    // confirmation.
    for (qsizetype i = 0; i + kMaxPairedDevices < paired.size(); ++i) {
        m_pairings.remove(paired.at(i).identifier);
        m_endedSecrets.append(paired.at(i).identifier);
    }
    // The keyring and the record are written later on the main queue, under a fresh lock. The weak
    // pointer needs the database to be owned by a shared_ptr; if it has ended by then, nothing is
    // written.
    Platform::DispatchQueue::main()->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            std::lock_guard relock(self->m_mutex);
            self->removeEndedSecretsLocked();
            self->saveLocked();
        }
    });
}

// Ends confirmed pairings as well as unused codes, so paired phones have to pair again. The
// service ID stays.
void KRVConnectServerDatabase::clearQRCodeIDs() {
    std::lock_guard lock(m_mutex);
    pruneLocked();
    for (const Pairing& pairing : std::as_const(m_pairings))
        m_endedSecrets.append(pairing.identifier);
    m_pairings.clear();
    removeEndedSecretsLocked();
    saveLocked();
}

// Counts confirmed pairings even while their secrets are pending. No pruning is needed, since only
// unconfirmed codes expire.
int KRVConnectServerDatabase::pairedDeviceCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_pairings.cbegin(), m_pairings.cend(),
                                          [](const Pairing& p) { return p.confirmed; }));
}

Platform::Error KRVConnectServerDatabase::keyringRefusal() const {
    std::lock_guard lock(m_mutex);
    return m_keyringRefusal;
}

bool KRVConnectServerDatabase::pairingsPersist() const {
    std::lock_guard lock(m_mutex);
    return m_persist;
}
