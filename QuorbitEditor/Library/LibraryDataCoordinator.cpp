#include "QuorbitEditor/Library/LibraryDataCoordinator.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"

#include <QDir>
#include <QFileInfo>

LibraryDataCoordinator::LibraryDataCoordinator(Platform::Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {
    connect(&m_watcher, &Platform::FolderWatcher::changed, this,
            &LibraryDataCoordinator::folderChanged);
}

LibraryDataCoordinator::~LibraryDataCoordinator() = default;

bool LibraryDataCoordinator::watch(const QString& folder) {
    return m_watcher.watch(folder);
}

void LibraryDataCoordinator::setPaused(bool paused) {
    m_paused = paused;
    if (paused)
        m_reloadTimer.cancel();
}

bool LibraryDataCoordinator::isLibraryFile(const QString& path) {
    const QFileInfo info(path);
    // Names starting with a dot are hidden, among them the temporaries of atomic writes.
    if (info.fileName().startsWith(QLatin1Char('.')) || info.isDir())
        return false;
    return DocumentFileTypes::isSupportedUTType(
        Platform::TypeIdentifiers::typeForExtension(info.suffix()));
}

QStringList LibraryDataCoordinator::libraryFilesInFolder(const QString& folder) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        Platform::Log::write(QStringLiteral("The library folder cannot be listed: ") + folder);
        return {};
    }
    // The listing already tells files from folders (without a stat per entry); the rest of
    // isLibraryFile's test is the name's.
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QString suffix = QFileInfo(name).suffix();
        if (!name.startsWith(QLatin1Char('.')) &&
            DocumentFileTypes::isSupportedUTType(
                Platform::TypeIdentifiers::typeForExtension(suffix)))
            files.append(dir.filePath(name));
    }
    return files;
}

void LibraryDataCoordinator::scheduleReload() {
    m_reloadTimer = m_clock.schedule(kReloadDelay, [this] { emit reloadNeeded(); });
}

void LibraryDataCoordinator::folderChanged(Platform::FolderWatcher::Change change,
                                           const QString& path, const QString& newPath) {
    using Change = Platform::FolderWatcher::Change;
    if (m_paused)
        return;
    switch (change) {
    case Change::Overflow:
        scheduleReload();
        return;
    case Change::Renamed:
        if (known(path) && isLibraryFile(newPath)) {
            emit itemRenamed(path, newPath);
        } else if (known(newPath)) {
            // A file written beside and moved over an item: the item's content changed.
            emit itemChanged(newPath);
            if (known(path))
                scheduleReload();
        } else if (known(path) || isLibraryFile(newPath)) {
            scheduleReload();
        }
        return;
    case Change::Written:
    case Change::AttributesChanged:
        if (known(path))
            emit itemChanged(path);
        else if (isLibraryFile(path))
            scheduleReload();
        return;
    case Change::Created:
    case Change::MovedIn:
        // A known name arriving again is a file put over the item (an atomic save whose
        // rename the watcher could not pair with its other half): its content changed.
        if (known(path))
            emit itemChanged(path);
        else if (isLibraryFile(path))
            scheduleReload();
        return;
    case Change::Removed:
        if (known(path))
            scheduleReload();
        return;
    }
}
