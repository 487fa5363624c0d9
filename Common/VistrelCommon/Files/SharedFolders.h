#pragma once

#include <QString>
#include <QStringList>

// The folders both applications share in the app-group container. Every call resolves them
// again; nothing is cached. A folder that cannot be created is returned all the same, and the
// caller's later file operation fails. Without a container the answers are empty. Any thread.
namespace URLVistrelDirectories {

// The app-group container itself.
QString baseVistrelSharedGroupContainerURL();
// The container plus "Vistrel 2019"; not created here.
QString vistrelSharedGroupContainerURL();
// The shared group folder plus `name`, created with every missing folder above it.
QString directoryInShareGroupContainerNamed(const QString& name);
// Files of recordings in progress.
QString vistrelSharedTemporaryURL();
// Capture archives the capture helper writes and the editor takes over.
QString vistrelPendingCapturesURL();
// Capture preset archives.
QString vistrelCaptureProfilesURL();
// The library tags and application icons; not created here.
QString vistrelLibraryMetadataURL();
// The user's Desktop folder (XDG_DESKTOP_DIR, else ~/Desktop).
QString URLToDesktop();
// The folders the desktop's own screenshot and screencast tools save into: Pictures/Screenshots,
// Pictures and Videos/Screencasts of the user's folders.
QStringList systemCaptureFolders();
// "VistrelTest.png" on the Desktop, written by the editor's export command for testing.
QString URLToVistrelTestPNG();

} // namespace URLVistrelDirectories
