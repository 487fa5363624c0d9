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
    storage.storeSecret = [](const QString& identifier, const QByteArray& secret) {
        if (!Platform::SecretStore::isRunning())
            return false;
        return Platform::SecretStore::store(secretName(identifier), secret,
                                            QStringLiteral("Vistrel mobile sharing pairing"));
    };
    storage.loadSecret = [](const QString& identifier) -> std::optional<QByteArray> {
        if (!Platform::SecretStore::isRunning())
            return std::nullopt;
        return Platform::SecretStore::load(secretName(identifier));
    };
    storage.removeSecret = [](const QString& identifier) {
        if (Platform::SecretStore::isRunning())
            Platform::SecretStore::remove(secretName(identifier));
    };
    return std::make_shared<KRVConnectServerDatabase>(std::move(storage), clock);
}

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
        if (pairing.identifier.isEmpty() || !pairing.created.isValid())
            continue;
        const auto secret =
            m_storage.loadSecret ? m_storage.loadSecret(pairing.identifier) : std::nullopt;
        if (!secret || secret->size() != ConnectRequestSigning::kSecretBytes)
            continue;
        pairing.secret = *secret;
        m_pairings.insert(pairing.identifier, pairing);
    }
    pruneLocked();
    removeEndedSecretsLocked();
}

QString KRVConnectServerDatabase::serviceID() const {
    std::lock_guard lock(m_mutex);
    return m_serviceID;
}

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
    const bool stored =
        m_storage.storeSecret && m_storage.storeSecret(pairing.identifier, pairing.secret);
    pairing.forThisRunOnly = !stored;
    std::lock_guard lock(m_mutex);
    m_persist = stored;
    pruneLocked();
    // Codes shown but never used are bounded as paired phones are.
    QList<Pairing> unused;
    for (const Pairing& existing : std::as_const(m_pairings)) {
        if (!existing.confirmed)
            unused.append(existing);
    }
    std::sort(unused.begin(), unused.end(),
              [](const Pairing& a, const Pairing& b) { return a.created < b.created; });
    for (qsizetype i = 0; i + kMaxPairedDevices <= unused.size(); ++i) {
        m_pairings.remove(unused.at(i).identifier);
        m_endedSecrets.append(unused.at(i).identifier);
    }
    m_pairings.insert(pairing.identifier, pairing);
    removeEndedSecretsLocked();
    saveLocked();
    return pairing;
}

std::optional<QByteArray> KRVConnectServerDatabase::secretFor(const QString& identifier) const {
    std::lock_guard lock(m_mutex);
    pruneLocked();
    const auto it = m_pairings.constFind(identifier);
    if (it == m_pairings.constEnd())
        return std::nullopt;
    return it->secret;
}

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
    for (qsizetype i = 0; i + kMaxPairedDevices < paired.size(); ++i) {
        m_pairings.remove(paired.at(i).identifier);
        m_endedSecrets.append(paired.at(i).identifier);
    }
    Platform::DispatchQueue::main()->async([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            std::lock_guard relock(self->m_mutex);
            self->removeEndedSecretsLocked();
            self->saveLocked();
        }
    });
}

void KRVConnectServerDatabase::clearQRCodeIDs() {
    std::lock_guard lock(m_mutex);
    pruneLocked();
    for (const Pairing& pairing : std::as_const(m_pairings))
        m_endedSecrets.append(pairing.identifier);
    m_pairings.clear();
    removeEndedSecretsLocked();
    saveLocked();
}

int KRVConnectServerDatabase::pairedDeviceCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_pairings.cbegin(), m_pairings.cend(),
                                          [](const Pairing& p) { return p.confirmed; }));
}

bool KRVConnectServerDatabase::pairingsPersist() const {
    std::lock_guard lock(m_mutex);
    return m_persist;
}
