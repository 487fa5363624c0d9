#pragma once

#include "Common/Sharing/ProfileButtonModel.h"
#include "Platform/Core/FolderWatcher.h"
#include "Platform/Core/ObserverToken.h"

#include <QList>
#include <QObject>

#include <optional>

class SharingManager;

// The outputs the capture tabs offer, read from disk once and again only after the lists
// changed: the tabs are rebuilt at every opening of the pop-over, and reading the outputs and
// every profile file each time was a good part of that. The editor, another process, writes
// the button list and the profiles, so their folders are watched; this process's own changes
// arrive as the output manager's notifications.
class ShareOutputsCache : public QObject {
    Q_OBJECT
public:
    explicit ShareOutputsCache(SharingManager& sharing, QObject* parent = nullptr);
    ~ShareOutputsCache() override;

    // The cache over the helper's sharing manager.
    static ShareOutputsCache& shared();

    QList<ProfileButtonModel> imageOutputs();
    QList<ProfileButtonModel> videoOutputs();
    // The next question reads the lists again.
    void invalidate();
    // How often the lists were read from disk.
    int reloadCount() const { return m_reloads; }

private:
    void reloadIfStale();
    void watchFolders();
    void folderChanged(Platform::FolderWatcher::Change change, const QString& path,
                       const QString& newPath);

    SharingManager& m_sharing;
    Platform::FolderWatcher m_groupWatcher;
    Platform::FolderWatcher m_profilesWatcher;
    Platform::ObserverToken m_added;
    Platform::ObserverToken m_removed;
    std::optional<QList<ProfileButtonModel>> m_images;
    std::optional<QList<ProfileButtonModel>> m_videos;
    int m_reloads = 0;
};
