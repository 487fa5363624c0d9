#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

// The saved profiles of the share plug-ins: one JSON file per profile ("<guid>.json") in
// the settings folder, its secrets in the keyring under the profile's guid. Both programs
// read the same folder; every call is safe from any thread. The keyring is never waited on:
// a load asks it for the profiles' secrets, which arrive on the main queue (a locked keyring
// or none leaves them unknown), and a save hands them to it.
class KRVSharingProfileManager {
public:
    KRVSharingProfileManager() = default;

    void setSettingsPathOnDisk(const QString& folder);
    QString settingsPathOnDisk() const;
    // Reads the folder again; false when no profile was read. A damaged file is moved aside.
    bool loadProfiles();
    QList<KRVSharingProfileRef> allProfiles() const;
    QList<KRVSharingProfileRef> profilesForIdentifier(const QString& pluginIdentifier) const;
    // A copy; null when absent. Its secrets as typed, or as the keyring handed them back
    // since the last load; unknown (invalid) until then.
    KRVSharingProfileRef profileForGuid(const QString& guid) const;
    QString identifierForProfileGuid(const QString& guid) const;
    // Keeps a copy; `secretKeys` name the settings that go to the keyring.
    void setProfile(const KRVSharingProfile& profile, const QString& pluginIdentifier,
                    const QStringList& secretKeys = {});
    void removeProfileWithProfileGuid(const QString& guid);
    // True when the profile differs from the kept one (then it is kept).
    bool updateProfile(const KRVSharingProfile& profile);
    // Writes every kept profile and removes the files of removed ones; false when a file could
    // not be written. The keyring keeps the secrets when it answers (a refusal is logged).
    bool saveProfiles();

    static QString secretName(const QString& guid);

private:
    mutable QMutex m_mutex;
    QString m_folder;
    QList<QString> m_order;
    QHash<QString, KRVSharingProfile> m_profiles;
    QStringList m_removed;
    // Counts the loads: the keyring's answer to an earlier one is not taken.
    quint64 m_generation = 0;
    // Gone with the manager: a keyring's late answer finds nothing to change.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
