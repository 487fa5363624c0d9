#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/KeyTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// An output: a named share destination with its plug-in's profile and a global combination.
struct ProfileButtonModel {
    QString buttonName;
    QString profileGuid;
    QString pluginIdentifier;
    std::optional<Platform::Display::KeyCombo> hotkeyCombo;
};

// Until outputs and the share plug-in host exist: the output list in the group container
// (order, names, combinations and each profile's settings, one property list), a fixed set
// of plug-ins, and a profile that is a dictionary of settings.
class OutputManagerStandIn {
public:
    static constexpr const char* kProfileRemovedNotification = "outputProfileRemovedNotification";
    static constexpr const char* kDrovelPluginIdentifier = "com.korvane.shareplugin.Drovel";

    // The process's manager over the group container's file.
    static OutputManagerStandIn& sharedOutputManager();
    // A manager over another file, for tests.
    explicit OutputManagerStandIn(QString filePath);

    QString filePath() const { return m_filePath; }
    // Reads the file again; an unreadable file leaves the list empty and is kept as it is.
    bool load(Platform::Error* error = nullptr);

    const QList<ProfileButtonModel>& allButtons() const { return m_buttons; }
    // Null when the index is outside the list.
    ProfileButtonModel* getLegacyButtonArrayObjectAtIndex(int index);
    ProfileButtonModel* buttonForProfile(const QString& profileGuid);
    // Out of the list, then in at `to` (less one when `to` was below `from`). False for
    // indexes outside the list; nothing is written.
    bool moveLegacyButtonArrayObjectFromIndex(int from, int to);
    // A new output with the plug-in's default profile, at the top unless `addToEnd`; saved.
    ProfileButtonModel* addOutputWithName(const QString& name, const QString& pluginIdentifier, bool addToEnd);
    // The output and its profile; saved; posts the removal notification.
    void removeProfileWithGuid(const QString& profileGuid);
    // Writes the whole list: order, names, combinations, profiles.
    bool saveProfileNames(Platform::Error* error = nullptr);

    // The plug-in host's side.
    static QStringList allPluginIdentifiers();
    static QString pluginNameForIdentifier(const QString& pluginIdentifier);
    static bool isDrovelPlugin(const QString& pluginIdentifier);
    QString identifierForProfileGuid(const QString& profileGuid) const;
    QVariantMap profileForGuid(const QString& profileGuid) const;
    void updateProfile(const QString& profileGuid, const QVariantMap& profile);
    int profilesForIdentifier(const QString& pluginIdentifier) const;

private:
    QString m_filePath;
    QList<ProfileButtonModel> m_buttons;
    QHash<QString, QVariantMap> m_profiles;
};
