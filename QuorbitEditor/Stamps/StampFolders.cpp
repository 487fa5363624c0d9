/*
 * Maps category sub-paths to the built-in or the custom base folder, decides by resolved paths
 * whether an item lies in a root, and turns file names into shown names.
 */
#include "QuorbitEditor/Stamps/StampFolders.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/Bundle.h"

#include <QDir>
#include <QFileInfo>

StampFolders StampFolders::standard() {
    StampFolders folders;
    folders.builtInBase = QDir::cleanPath(Platform::Bundle::main().resourcePath(QString()));
    folders.customBase = QDir::cleanPath(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    return folders;
}

QString StampFolders::basePathWithSubpath(const QString& subpath) const {
    // "/Stamps.localized/Custom.localized" gives the custom base, while "/Stamps.localized/Arrows"
    // gives the built-in one.
    return subpath.contains(QLatin1String(kCustomSubpath)) ? customBase : builtInBase;
}

bool StampFolders::isInside(const QString& path, const QString& root, bool strictly) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // The item itself is not resolved (a link inside the root is the link, not its target),
    // only the folder holding it.
    const QFileInfo info(path);
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing root or parent
    // folder counts as outside.
    if (canonicalRoot.isEmpty() || parent.isEmpty() || info.fileName().isEmpty())
        return false;
    const QString itemPath = parent + QLatin1Char('/') + info.fileName();
    if (itemPath == canonicalRoot)
        return !strictly;
    // The added slash keeps "/a/Stamps2/x" from counting as inside "/a/Stamps".
    return itemPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

QString StampFolders::displayName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".localized")))
        return name.chopped(int(qstrlen(".localized")));
    // A leading dot starts no extension: ".notes" stays whole, and "a.b.pdf" becomes "a.b".
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    return dot > 0 ? name.left(dot) : name;
}
