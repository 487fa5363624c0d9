#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QHash>
#include <QStringList>

#include <memory>

class QPluginLoader;
class QThread;

// Loads the share plug-ins of one folder. Only a folder and files that no one but their
// owner (the user or root) can change are trusted: a plug-in runs with the user's rights,
// so a folder others may write into would let them run code as the user.
class KRVSharingPluginManager {
public:
    explicit KRVSharingPluginManager(QString path);
    ~KRVSharingPluginManager();

    QString path() const { return m_path; }
    // Loads every plug-in of the folder; a refused or broken one is logged and skipped.
    void loadAllBundles();
    // Gives the loaded plug-ins' objects to `thread`; called on the thread that loaded them.
    void moveObjectsToThread(QThread* thread);
    QStringList allPluginIdentifiers() const;
    KRVSharingPlugin* pluginForIdentifier(const QString& identifier) const;
    QString pluginNameForIdentifier(const QString& identifier) const;
    QImage iconForBundleIdentifier(const QString& identifier) const;
    std::shared_ptr<KRVSharingShareHandler>
    shareHandlerForIdentifier(const QString& identifier) const;

    // Whether code at `path` may be loaded; `reason` tells why not.
    static bool isTrustedLocation(const QString& path, QString* reason = nullptr);

private:
    QString m_path;
    QStringList m_order;
    QHash<QString, KRVSharingPlugin*> m_plugins;
    QList<QPluginLoader*> m_loaders;
};
