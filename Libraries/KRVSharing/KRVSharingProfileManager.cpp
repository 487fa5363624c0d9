/*
 * Keeps the output profiles in memory behind one mutex and mirrors them to JSON files, while the
 * secret values go to the secret store. A load replaces what is in memory and asks for the
 * secrets, whose answers fill in the values later. Setting, updating and removing change memory
 * only, and saveProfiles carries the result to disk. The folder is set first, since a save without
 * one fails. m_order holds the sequence of the profiles, and m_removed the guids whose file and
 * secret the next save deletes.
 */
#include "Libraries/KRVSharing/KRVSharingProfileManager.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Ipc/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// The field names in the files, shared by load and save. With another name for the guid or the
// plug-in, existing files would count as damaged; with another for the other two, that part would
// be lost on reading.
const QString kGuidKey = QStringLiteral("guid");
const QString kPluginKey = QStringLiteral("pluginIdentifier");
const QString kSettingsKey = QStringLiteral("settings");
const QString kSecretKeysKey = QStringLiteral("secretKeys");

QString fileOf(const QString& folder, const QString& guid) {
    return QDir(folder).filePath(guid + QStringLiteral(".json"));
}

// A guid becomes a file name: nothing that could leave the folder.
bool isPlainGuid(const QString& guid) {
    if (guid.isEmpty() || guid.size() > 64)
        return false;
    // Only ASCII letters, digits and hyphens pass: "a-1" is taken, "a/b", "a.b" and "é" are not.
    // Without dots and slashes the guid can form neither ".." nor a path.
    for (const QChar c : guid)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            return false;
    return true;
}

} // namespace

QString KRVSharingProfileManager::secretName(const QString& guid) {
    return QStringLiteral("Vistrel output %1").arg(guid);
}

void KRVSharingProfileManager::setSettingsPathOnDisk(const QString& folder) {
    QMutexLocker lock(&m_mutex);
    m_folder = folder;
}

QString KRVSharingProfileManager::settingsPathOnDisk() const {
    QMutexLocker lock(&m_mutex);
    return m_folder;
}

bool KRVSharingProfileManager::loadProfiles() {
    QMutexLocker lock(&m_mutex);
    const quint64 generation = ++m_generation;
    m_profiles.clear();
    m_order.clear();
    // Removals not yet saved are forgotten too, so a profile removed since the last save comes
    // back from its file.
    m_removed.clear();
    const QDir folder(m_folder);
    // Time sorts the newest first, so Reversed gives the oldest first, and that becomes the order
    // of the profiles. A save rewrites the files in m_order's sequence, which lets their times
    // carry the order to the next load.
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files,
                                                      QDir::Time | QDir::Reversed)) {
        QFile in(file.filePath());
        QJsonParseError parse{};
        const QJsonDocument json = in.open(QIODevice::ReadOnly)
                                       ? QJsonDocument::fromJson(in.readAll(), &parse)
                                       : QJsonDocument();
        const QJsonObject object = json.object();
        KRVSharingProfile profile;
        profile.guid = object.value(kGuidKey).toString();
        profile.pluginIdentifier = object.value(kPluginKey).toString();
        profile.settings = object.value(kSettingsKey).toObject().toVariantMap();
        // The file must be named after the guid inside it, because a save writes to "<guid>.json".
        // A copy "b.json" of profile "a" would otherwise enter "a" in the order twice. A file that
        // does not open ends up here as well, with an empty document.
        if (!json.isObject() || !isPlainGuid(profile.guid) || profile.pluginIdentifier.isEmpty() ||
            file.completeBaseName() != profile.guid) {
            Platform::log(QStringLiteral("The output profile %@ is damaged and set aside"),
                          file.filePath());
            Platform::FileSystem::moveAsideDamaged(file.filePath());
            continue;
        }
        // The file lists only the names of the secrets. An invalid QVariant marks a value that is
        // not known yet.
        for (const QJsonValue& key : object.value(kSecretKeysKey).toArray())
            profile.secrets.insert(key.toString(), QVariant());
        m_order << profile.guid;
        m_profiles.insert(profile.guid, profile);
    }
    for (const QString& guid : std::as_const(m_order)) {
        if (m_profiles.value(guid).secrets.isEmpty())
            continue;
        // The request is made while m_mutex is held and the callback locks it too. This relies on
        // the answer not coming from inside this call, as QMutex is not recursive by default.
        Platform::SecretStore::loadAsync(
            secretName(guid), [this, alive = std::weak_ptr<bool>(m_alive), generation, guid](
                                  const std::optional<QByteArray>& secret, const Platform::Error&) {
                if (!secret || !alive.lock())
                    return;
                // The stored secret is one JSON object from key to value, as saveProfiles writes
                // it. Bytes that do not parse give an empty map, and the values stay invalid.
                const QVariantMap stored = QJsonDocument::fromJson(*secret).object().toVariantMap();
                QMutexLocker relock(&m_mutex);
                const auto profile = m_profiles.find(guid);
                // Checked under the lock taken anew, because a reload or a removal may have come
                // between the request and its answer.
                if (generation != m_generation || profile == m_profiles.end())
                    return;
                // What was typed meanwhile is newer than the keyring's.
                for (auto it = profile->secrets.begin(); it != profile->secrets.end(); ++it)
                    if (!it.value().isValid())
                        it.value() = stored.value(it.key());
            });
    }
    return !m_order.isEmpty();
}

QList<KRVSharingProfileRef> KRVSharingProfileManager::allProfiles() const {
    QMutexLocker lock(&m_mutex);
    QList<KRVSharingProfileRef> profiles;
    // The caller gets copies, so changing one has no effect here until it is handed to setProfile
    // or updateProfile.
    for (const QString& guid : m_order)
        profiles << std::make_shared<KRVSharingProfile>(m_profiles.value(guid));
    return profiles;
}

QList<KRVSharingProfileRef>
KRVSharingProfileManager::profilesForIdentifier(const QString& pluginIdentifier) const {
    QList<KRVSharingProfileRef> profiles;
    // The lock is left to allProfiles. Holding it here as well would deadlock.
    for (const auto& profile : allProfiles())
        if (profile->pluginIdentifier == pluginIdentifier)
            profiles << profile;
    return profiles;
}

KRVSharingProfileRef KRVSharingProfileManager::profileForGuid(const QString& guid) const {
    KRVSharingProfile profile;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_profiles.contains(guid))
            return nullptr;
        profile = m_profiles.value(guid);
    }
    return std::make_shared<KRVSharingProfile>(profile);
}

QString KRVSharingProfileManager::identifierForProfileGuid(const QString& guid) const {
    QMutexLocker lock(&m_mutex);
    return m_profiles.value(guid).pluginIdentifier;
}

// Each secret key found in the settings is moved to the secrets, so that a save does not write its
// value to the JSON file: with secretKeys {"password"}, settings of host and password keep only
// the host. A value in the settings wins over one already among the secrets. A key found in
// neither is entered as unknown, so its name still reaches the file and the next load asks for it.
void KRVSharingProfileManager::setProfile(const KRVSharingProfile& profile,
                                          const QString& pluginIdentifier,
                                          const QStringList& secretKeys) {
    if (!isPlainGuid(profile.guid))
        return;
    KRVSharingProfile kept = profile;
    kept.pluginIdentifier = pluginIdentifier;
    for (const QString& key : secretKeys) {
        if (kept.settings.contains(key))
            kept.secrets.insert(key, kept.settings.take(key));
        else if (!kept.secrets.contains(key))
            kept.secrets.insert(key, QVariant());
    }
    QMutexLocker lock(&m_mutex);
    // A profile that replaces another keeps its place in the order.
    if (!m_profiles.contains(kept.guid))
        m_order << kept.guid;
    // Without this, a guid removed and then set again would have its file written by the next save
    // and deleted at the end of the same save.
    m_removed.removeAll(kept.guid);
    m_profiles.insert(kept.guid, kept);
}

void KRVSharingProfileManager::removeProfileWithProfileGuid(const QString& guid) {
    QMutexLocker lock(&m_mutex);
    if (m_profiles.remove(guid) == 0)
        return;
    m_order.removeAll(guid);
    // Remembered for saveProfiles, which deletes the file and the secret. An unknown guid has
    // returned above and deletes nothing.
    m_removed << guid;
}

bool KRVSharingProfileManager::updateProfile(const KRVSharingProfile& profile) {
    QMutexLocker lock(&m_mutex);
    auto it = m_profiles.find(profile.guid);
    if (it == m_profiles.end())
        return false;
    // Only settings and secrets are compared and taken over, and a different plug-in identifier
    // goes unnoticed. Nothing is moved between the two as setProfile does, so the caller must
    // already have the secret values among the secrets.
    if (it->settings == profile.settings && it->secrets == profile.secrets)
        return false;
    it->settings = profile.settings;
    it->secrets = profile.secrets;
    return true;
}

bool KRVSharingProfileManager::saveProfiles() {
    QMutexLocker lock(&m_mutex);
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    bool ok = true;
    for (const QString& guid : std::as_const(m_order)) {
        const KRVSharingProfile& profile = m_profiles[guid];
        QJsonObject object{{kGuidKey, profile.guid},
                           {kPluginKey, profile.pluginIdentifier},
                           {kSettingsKey, QJsonObject::fromVariantMap(profile.settings)}};
        if (!profile.secrets.isEmpty()) {
            object.insert(kSecretKeysKey, QJsonArray::fromStringList(profile.secrets.keys()));
            // Values are only known once the user typed them; an unknown one keeps the keyring's.
            bool known = false;
            for (const QVariant& value : profile.secrets)
                known = known || value.isValid();
            if (known) {
                const QByteArray secret =
                    QJsonDocument(QJsonObject::fromVariantMap(profile.secrets))
                        .toJson(QJsonDocument::Compact);
                // The callback holds the guid alone and nothing of the manager, so it can still
                // run after the manager is gone.
                Platform::SecretStore::storeAsync(
                    secretName(guid), secret, secretName(guid),
                    [guid](bool stored, const Platform::Error& error) {
                        if (!stored)
                            Platform::log(
                                QStringLiteral("The secrets of output %@ could not be kept: %@"),
                                guid, error.description());
                    });
            }
        }
        // QSaveFile replaces the target only in commit, so a failed write leaves the earlier file
        // whole. The loop goes on to the next profile, and the failure shows in the result.
        QSaveFile out(fileOf(m_folder, guid));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(object).toJson()) < 0 ||
            !out.commit()) {
            Platform::log(QStringLiteral("The output profile %@ could not be written"),
                          out.fileName());
            ok = false;
        }
    }
    for (const QString& guid : std::as_const(m_removed)) {
        QFile::remove(fileOf(m_folder, guid));
        Platform::SecretStore::removeAsync(secretName(guid));
    }
    m_removed.clear();
    return ok;
}
