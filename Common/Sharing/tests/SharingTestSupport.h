#pragma once

#include "Common/Sharing/OutputManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // The test plug-ins and the build's File output; the build's others would take the
        // identifiers the test plug-ins stand in for.
        const auto copy = [&](const QString& from) {
            const QString to = QDir(plugins).filePath(QFileInfo(from).fileName());
            QFile::copy(from, to);
            ::chmod(QFile::encodeName(to).constData(), 0755);
        };
        const QDir tests(QString::fromUtf8(TEST_SHARE_PLUGINS));
        for (const QString& name : tests.entryList({QStringLiteral("*.so")}))
            copy(tests.filePath(name));
        copy(QDir(QString::fromUtf8(DEFAULT_PLUGINS)).filePath(QStringLiteral("FileSystem.so")));
        ::chmod(QFile::encodeName(plugins).constData(), 0755);
    }
    OutputManager::Options options(QStringList restrictedOwn = {},
                                   QStringList restrictedShared = {},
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
