#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>

#include <memory>

class QPluginLoader;
class QThread;

// The share plug-ins of one folder. Only a folder and files that no one but their owner (the
// user or root) can change are trusted: a plug-in runs with the user's rights, so a folder
// others may write into would let them run code as the user.
//
// A plug-in's catalogue (the metadata its file carries, read without loading it) answers what
// the menus, the toolbar and new outputs ask: name, description, icon, file types, secret keys
// and default settings. The plug-in itself, with the network libraries it links, is loaded
// at the first question only it can answer (its share handler, settings view, sign-in), or
// at once when its file carries no catalogue.
class KRVSharingPluginManager {
public:
    explicit KRVSharingPluginManager(QString path);
    ~KRVSharingPluginManager();

    QString path() const { return m_path; }
    // Finds the plug-ins of the folder; a refused or broken one is logged and skipped.
    void loadAllBundles();
    // Gives the loaded plug-ins' objects to `thread`, and those loaded later; called on the
    // thread that found them.
    void moveObjectsToThread(QThread* thread);
    QStringList allPluginIdentifiers() const;
    bool hasPlugin(const QString& identifier) const;
    // Loads the plug-in when it is not yet; null when there is none or it fails to load.
    KRVSharingPlugin* pluginForIdentifier(const QString& identifier) const;
    QString pluginNameForIdentifier(const QString& identifier) const;
    QString descriptionForIdentifier(const QString& identifier) const;
    QImage iconForBundleIdentifier(const QString& identifier) const;
    QStringList supportedTypesForIdentifier(const QString& identifier) const;
    QStringList secretSettingKeysForIdentifier(const QString& identifier) const;
    QVariantMap defaultSettingsForIdentifier(const QString& identifier) const;
    std::shared_ptr<KRVSharingShareHandler>
    shareHandlerForIdentifier(const QString& identifier) const;

    // Whether code at `path` may be loaded; `reason` tells why not.
    static bool isTrustedLocation(const QString& path, QString* reason = nullptr);

private:
    struct Bundle {
        QString file;
        QJsonObject catalogue; // empty: the plug-in is asked itself
        QPluginLoader* loader = nullptr;
        KRVSharingPlugin* plugin = nullptr;
        bool failed = false;
        QImage icon;
        bool iconRead = false;
    };
    Bundle* bundle(const QString& identifier) const;
    KRVSharingPlugin* load(Bundle& bundle) const;
    // The catalogue's answer, or for a file without one the plug-in's own, loaded for it;
    // empty for an unknown identifier or a plug-in that does not load.
    template <typename T, typename FromCatalogue, typename FromPlugin>
    T answer(const QString& identifier, FromCatalogue fromCatalogue, FromPlugin fromPlugin) const;

    QString m_path;
    QStringList m_order;
    mutable QHash<QString, Bundle> m_bundles;
    mutable QThread* m_objectThread = nullptr;
    // Plug-ins load on the first thread that needs one, the main thread or a share's worker.
    mutable QRecursiveMutex m_mutex;
};
