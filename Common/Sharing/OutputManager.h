#pragma once

#include "Common/Sharing/ProfileButtonModel.h"
#include "Libraries/KRVSharing/KRVSharingPluginManager.h"
#include "Libraries/KRVSharing/KRVSharingProfileManager.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

// The outputs of one process: the plug-ins of the install tree, their saved profiles and
// the ordered buttons in `ShareButtonInfo` of the group container. The editor and the
// capture helper each build one over the same files. The button list is guarded, so the
// share reports of worker threads may ask for names while the main thread edits it.
class OutputManager {
public:
    static constexpr const char* kProfileRemovedNotification = "outputProfileRemovedNotification";
    // Posted after an output was added (user info "profileGuid"), for the menus to list it.
    static constexpr const char* kProfileAddedNotification = "outputProfileAddedNotification";
    static constexpr const char* kButtonFileName = "ShareButtonInfo";
    static constexpr const char* kProfilesFolderName = "PlugInProfiles";
    static constexpr const char* kPluginPrefix = "com.korvane.shareplugin.";
    // The video platform's output: one at most, set up through its account.
    static constexpr const char* kDrovelPluginIdentifier = "com.korvane.shareplugin.MelvaroDrovel";
    static bool isDrovelPlugin(const QString& identifier) {
        return identifier == QLatin1String(kDrovelPluginIdentifier);
    }

    struct Options {
        QString groupFolder;   // holds ShareButtonInfo and PlugInProfiles/
        QString pluginsFolder; // the DefaultPlugins folder
        // The process's own list (defaults, menus) and the shared one (loading buttons).
        QStringList restrictedOwn;
        QStringList restrictedShared;
        // The first preferred localisation of the application.
        QString localisation = QStringLiteral("en");
    };

    // The process's manager over the group container and the install tree's plug-ins.
    static OutputManager& sharedOutputManager();
    explicit OutputManager(Options options);

    static QString pluginInstallPath();
    // The default outputs' plug-ins in the order they are made, without restricted ones.
    static QStringList defaultPluginsOrdered(const QString& localisation,
                                             const QStringList& restricted);
    // The language the program shows, from the desktop's preferred languages: the C locale's
    // texts are the English ones.
    static QString localisationOf(const QStringList& uiLanguages);

    // First start: the default outputs when no profile is stored; then the dead buttons go.
    void setupOutputPlugins();

    QList<ProfileButtonModel> allButtons() const;
    std::optional<ProfileButtonModel> buttonForIdentifier(const QString& profileGuid) const;
    std::optional<ProfileButtonModel> getLegacyButtonArrayObjectAtIndex(int index) const;
    // Out at `from`, in at `to` (less one when `from` is smaller); nothing saved.
    bool moveLegacyButtonArrayObjectFromIndex(int from, int to);
    // A new output with the plug-in's default profile; saved. Empty when the plug-in is
    // not loaded.
    QString addOutputWithName(const QString& name, const QString& pluginIdentifier,
                              bool addToEnd = true);
    void removeProfileWithGuid(const QString& profileGuid);
    bool setButtonName(const QString& profileGuid, const QString& name);
    bool setHotkey(const QString& profileGuid,
                   const std::optional<Platform::Display::KeyCombo>& combo);
    QString nameForProfile(const QString& profileGuid) const;
    QImage iconForProfile(const QString& profileGuid);
    QImage iconForBundleId(const QString& pluginIdentifier) const;
    bool saveProfileNames();
    void loadProfileNames();
    void addOrphanedProfiles();
    void removeRestrictedPlugins();
    void cleanUpDeadProfiles();

    QString identifierForProfileGuid(const QString& profileGuid) const;
    bool pluginIdentifierSupportsUTIType(const QString& pluginIdentifier,
                                         const QString& type) const;
    bool profileGuidSupportsUTIType(const QString& profileGuid, const QString& type) const;
    QString pluginDescriptionForProfileGuid(const QString& profileGuid) const;
    QStringList allPluginIdentifiers() const { return plugins().allPluginIdentifiers(); }
    QString pluginNameForIdentifier(const QString& identifier) const;
    QStringList restrictedOwn() const { return m_options.restrictedOwn; }

    QString groupFolder() const { return m_options.groupFolder; }
    QString buttonFilePath() const;
    QString profilesFolder() const;
    // Found at the first call, as at every other use of the plug-ins; each plug-in itself loads
    // at the first question its catalogue cannot answer.
    KRVSharingPluginManager& pluginManager() { return plugins(); }
    const KRVSharingPluginManager& pluginManager() const { return plugins(); }
    KRVSharingProfileManager& profileManager() { return m_profiles; }

private:
    KRVSharingPluginManager& plugins() const;
    bool setAsideEarlierList();
    void convertEarlierList(const QByteArray& data);
    bool saveLocked();
    QString addOutputLocked(const QString& name, const QString& pluginIdentifier, bool addToEnd);

    Options m_options;
    mutable KRVSharingPluginManager m_plugins;
    mutable std::once_flag m_pluginsLoaded;
    KRVSharingProfileManager m_profiles;
    mutable QRecursiveMutex m_mutex;
    QList<ProfileButtonModel> m_buttons;
    QHash<QString, QImage> m_icons;
};
