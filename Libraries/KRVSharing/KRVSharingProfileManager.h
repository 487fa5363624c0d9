#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

// The saved profiles of the share plug-ins: one JSON file per profile ("<guid>.json") in
// the settings folder, its secrets in the keyring under the profile's guid. Both programs
// read the same folder; every call is safe from any thread.
class KRVSharingProfileManager {
public:
    KRVSharingProfileManager() = default;

    void setSettingsPathOnDisk(const QString& folder);
    QString settingsPathOnDisk() const;
    // Reads the folder again; false when no profile was read. A damaged file is moved aside.
    bool loadProfiles();
    QList<KRVSharingProfileRef> allProfiles() const;
    QList<KRVSharingProfileRef> profilesForIdentifier(const QString& pluginIdentifier) const;
    // A copy; null when absent. Its secrets are read from the keyring.
    KRVSharingProfileRef profileForGuid(const QString& guid) const;
    QString identifierForProfileGuid(const QString& guid) const;
    // Keeps a copy; `secretKeys` name the settings that go to the keyring.
    void setProfile(const KRVSharingProfile& profile, const QString& pluginIdentifier,
                    const QStringList& secretKeys = {});
    void removeProfileWithProfileGuid(const QString& guid);
    // True when the profile differs from the kept one (then it is kept).
    bool updateProfile(const KRVSharingProfile& profile);
    // Writes every kept profile and removes the files of removed ones.
    bool saveProfiles();

    static QString secretName(const QString& guid);

private:
    mutable QMutex m_mutex;
    QString m_folder;
    QList<QString> m_order;
    QHash<QString, KRVSharingProfile> m_profiles;
    QStringList m_removed;
};
