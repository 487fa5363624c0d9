/*
 * Builds the shared paths in steps, each function appending to the answer of the one below it. An
 * empty container passes up through the steps as an empty string. Only the named folders are
 * created on the way; the metadata file's path and the desktop paths are just put together.
 */
#include "Common/VistrelCommon/Files/SharedFolders.h"

#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Platform/Core/Paths.h"

#include <QStandardPaths>

namespace URLVistrelDirectories {

QString baseVistrelSharedGroupContainerURL() {
    return Platform::Paths::appGroupContainer();
}

QString vistrelSharedGroupContainerURL() {
    const QString base = baseVistrelSharedGroupContainerURL();
    // Without this test an empty base would give "/Vistrel 2019", a path at the root of the file
    // system.
    if (base.isEmpty())
        return {};
    return base + QLatin1Char('/') + QLatin1String(Constants::VistrelBundleName);
}

QString directoryInShareGroupContainerNamed(const QString& name) {
    const QString group = vistrelSharedGroupContainerURL();
    if (group.isEmpty())
        return {};
    const QString folder = group + QLatin1Char('/') + name;
    Platform::Paths::ensureDirectory(folder);
    return folder;
}

QString vistrelSharedTemporaryURL() {
    return directoryInShareGroupContainerNamed(QStringLiteral("Temporary"));
}

QString vistrelPendingCapturesURL() {
    return directoryInShareGroupContainerNamed(QStringLiteral("PendingCaptures"));
}

QString vistrelCaptureProfilesURL() {
    return directoryInShareGroupContainerNamed(QStringLiteral("CaptureProfiles"));
}

QString vistrelLibraryMetadataURL() {
    const QString group = vistrelSharedGroupContainerURL();
    // Starts from the group folder without creating it, so a writer must make sure that folder
    // exists first.
    if (group.isEmpty())
        return {};
    return group + QStringLiteral("/LibraryMetadata.plist");
}

QStringList systemCaptureFolders() {
    const QString pictures = Platform::Paths::pictures();
    // The subfolder names are appended without checking that those folders exist.
    return {pictures + QStringLiteral("/Screenshots"), pictures,
            Platform::Paths::videos() + QStringLiteral("/Screencasts")};
}

QString URLToDesktop() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? Platform::Paths::home() + QStringLiteral("/Desktop") : desktop;
}

QString URLToVistrelTestPNG() {
    return URLToDesktop() + QStringLiteral("/VistrelTest.png");
}

} // namespace URLVistrelDirectories
