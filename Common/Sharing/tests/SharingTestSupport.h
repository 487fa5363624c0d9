#pragma once

#include "Common/Sharing/OutputManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

// A group folder and a plug-in folder of the test's own: the test plug-ins beside the
// build's File output, trusted as an install tree is.
struct SharingFixtureFolders {
    QTemporaryDir root;
    QString group = root.filePath(QStringLiteral("group"));
    QString plugins = root.filePath(QStringLiteral("plugins"));

    SharingFixtureFolders() {
        QDir().mkpath(group);
        QDir().mkpath(plugins);
        for (const char* source : {TEST_SHARE_PLUGINS, DEFAULT_PLUGINS}) {
            const QDir from(QString::fromUtf8(source));
            for (const QString& name : from.entryList({QStringLiteral("*.so")})) {
                const QString copy = QDir(plugins).filePath(name);
                QFile::copy(from.filePath(name), copy);
                ::chmod(QFile::encodeName(copy).constData(), 0755);
            }
        }
        ::chmod(QFile::encodeName(plugins).constData(), 0755);
    }
    OutputManager::Options options(QStringList restrictedOwn = {}, QStringList restrictedShared = {},
                                   QString localisation = QStringLiteral("en")) const {
        OutputManager::Options o;
        o.groupFolder = group;
        o.pluginsFolder = plugins;
        o.restrictedOwn = std::move(restrictedOwn);
        o.restrictedShared = std::move(restrictedShared);
        o.localisation = std::move(localisation);
        return o;
    }
};

inline QString pluginId(const char* name) {
    return QStringLiteral("com.korvane.shareplugin.") + QString::fromLatin1(name);
}
