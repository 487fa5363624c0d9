#include "Libraries/KRVSharing/KRVSharingPluginManager.h"

#include "Platform/Core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <sys/stat.h>
#include <unistd.h>

KRVSharingPluginManager::KRVSharingPluginManager(QString path) : m_path(std::move(path)) {}

KRVSharingPluginManager::~KRVSharingPluginManager() {
    // Plug-ins stay mapped: handlers may still report from their threads at exit.
    qDeleteAll(m_loaders);
}

bool KRVSharingPluginManager::isTrustedLocation(const QString& path, QString* reason) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (reason)
            *reason = QStringLiteral("it cannot be read");
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        if (reason)
            *reason = QStringLiteral("it is a symbolic link");
        return false;
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        if (reason)
            *reason = QStringLiteral("others may change it");
        return false;
    }
    if (info.st_uid != 0 && info.st_uid != ::getuid()) {
        if (reason)
            *reason = QStringLiteral("it belongs to another user");
        return false;
    }
    return true;
}

void KRVSharingPluginManager::loadAllBundles() {
    QString reason;
    if (!isTrustedLocation(m_path, &reason)) {
        Platform::log(QStringLiteral("No share plug-ins are loaded from %@: %@"), m_path, reason);
        return;
    }
    const QFileInfoList files = QDir(m_path).entryInfoList({QStringLiteral("*.so")},
                                                           QDir::Files | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        if (!isTrustedLocation(file.filePath(), &reason)) {
            Platform::log(QStringLiteral("The share plug-in %@ is refused: %@"), file.filePath(),
                          reason);
            continue;
        }
        auto* loader = new QPluginLoader(file.filePath());
        auto* plugin = qobject_cast<KRVSharingPlugin*>(loader->instance());
        if (!plugin) {
            Platform::log(QStringLiteral("%@ is no share plug-in: %@"), file.filePath(),
                          loader->errorString());
            delete loader;
            continue;
        }
        const QString identifier = plugin->identifier();
        if (identifier.isEmpty() || m_plugins.contains(identifier)) {
            Platform::log(
                QStringLiteral("The share plug-in %@ is skipped: its identifier is empty or taken"),
                file.filePath());
            continue;
        }
        m_loaders << loader;
        m_plugins.insert(identifier, plugin);
        m_order << identifier;
    }
}

void KRVSharingPluginManager::moveObjectsToThread(QThread* thread) {
    for (QPluginLoader* loader : std::as_const(m_loaders)) {
        loader->moveToThread(thread);
        if (QObject* instance = loader->instance())
            instance->moveToThread(thread);
    }
}

QStringList KRVSharingPluginManager::allPluginIdentifiers() const {
    return m_order;
}

KRVSharingPlugin* KRVSharingPluginManager::pluginForIdentifier(const QString& identifier) const {
    return m_plugins.value(identifier);
}

QString KRVSharingPluginManager::pluginNameForIdentifier(const QString& identifier) const {
    const auto* plugin = pluginForIdentifier(identifier);
    return plugin ? plugin->pluginName() : QString();
}

QImage KRVSharingPluginManager::iconForBundleIdentifier(const QString& identifier) const {
    const auto* plugin = pluginForIdentifier(identifier);
    return plugin ? plugin->icon() : QImage();
}

std::shared_ptr<KRVSharingShareHandler>
KRVSharingPluginManager::shareHandlerForIdentifier(const QString& identifier) const {
    auto* plugin = pluginForIdentifier(identifier);
    return plugin ? plugin->createShareHandler() : nullptr;
}
