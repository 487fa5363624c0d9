/*
 * Answers which outputs the capture tabs offer from two lists held in memory, both filled by one
 * read and both dropped by one invalidation. Each question goes through reloadIfStale, which
 * attaches the folder watchers and reads the lists only when they are gone. Folder changes and
 * profile notifications just drop the lists and never read them. Changes in the group folder are
 * first filtered by file name.
 */
#include "VistrelCapHelper/CaptureUI/ShareOutputsCache.h"

#include "Common/Sharing/OutputManager.h"
#include "Common/Sharing/SharingManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QFileInfo>

ShareOutputsCache::ShareOutputsCache(SharingManager& sharing, QObject* parent)
    : QObject(parent), m_sharing(sharing) {
    connect(&m_groupWatcher, &Platform::FolderWatcher::changed, this,
            &ShareOutputsCache::folderChanged);
    // Unlike the group folder's changes, those in the profiles folder pass no filter: any of them
    // drops the lists.
    connect(
        &m_profilesWatcher, &Platform::FolderWatcher::changed, this,
        [this](Platform::FolderWatcher::Change, const QString&, const QString&) { invalidate(); });
    auto& center = Platform::NotificationCenter::defaultCenter();
    const auto stale = [this](const Platform::Notification&) { invalidate(); };
    m_added = center.addObserverOnMainQueue(
        QString::fromLatin1(OutputManager::kProfileAddedNotification), nullptr, stale);
    m_removed = center.addObserverOnMainQueue(
        QString::fromLatin1(OutputManager::kProfileRemovedNotification), nullptr, stale);
}

ShareOutputsCache::~ShareOutputsCache() = default;

ShareOutputsCache& ShareOutputsCache::shared() {
    // Allocated and never deleted, so no destructor runs for it while the process shuts down.
    static ShareOutputsCache* cache = new ShareOutputsCache(SharingManager::sharedManager());
    return *cache;
}

QList<ProfileButtonModel> ShareOutputsCache::imageOutputs() {
    reloadIfStale();
    return *m_images;
}

QList<ProfileButtonModel> ShareOutputsCache::videoOutputs() {
    reloadIfStale();
    return *m_videos;
}

// Nothing is read here, so five changes between two questions cost one read, not five.
void ShareOutputsCache::invalidate() {
    m_images.reset();
    m_videos.reset();
}

void ShareOutputsCache::reloadIfStale() {
    // Watched before reading, so a change made while reading is not missed.
    watchFolders();
    if (m_images && m_videos)
        return;
    m_images = m_sharing.profileNamesForImages();
    m_videos = m_sharing.profileNamesForVideos();
    ++m_reloads;
    // A folder that could not be watched (not made yet) leaves nothing to tell of its changes.
    if (m_groupWatcher.folder().isEmpty() || m_profilesWatcher.folder().isEmpty())
        invalidate();
}

void ShareOutputsCache::watchFolders() {
    const OutputManager& outputs = m_sharing.outputs();
    // A watcher that has a folder is left alone; one without is tried again at each call, so a
    // folder made later can still be picked up.
    if (m_groupWatcher.folder().isEmpty())
        m_groupWatcher.watch(outputs.groupFolder());
    if (m_profilesWatcher.folder().isEmpty())
        m_profilesWatcher.watch(outputs.profilesFolder());
}

void ShareOutputsCache::folderChanged(Platform::FolderWatcher::Change change, const QString& path,
                                      const QString& newPath) {
    // Compares only the last part of the path, case included.
    const auto named = [](const QString& file, const char* name) {
        return QFileInfo(file).fileName() == QLatin1String(name);
    };
    const bool overflow = change == Platform::FolderWatcher::Change::Overflow;
    // Both paths are tested, so a rename counts whether the name is the old one or the new one.
    const bool profilesFolder = named(path, OutputManager::kProfilesFolderName) ||
                                named(newPath, OutputManager::kProfilesFolderName);
    // The group folder holds other programs' files too: only the outputs' own count.
    if (!overflow && !profilesFolder && !named(path, OutputManager::kButtonFileName) &&
        !named(newPath, OutputManager::kButtonFileName))
        return;
    // A profiles folder made, replaced or removed since the watch began is watched anew.
    if (overflow || profilesFolder)
        m_profilesWatcher.stop();
    invalidate();
}
