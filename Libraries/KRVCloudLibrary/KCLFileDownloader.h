#pragma once

#include "Libraries/KRVCloudLibrary/KCLCore.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Progress.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace KRVNetwork {
class Task;
}

// Downloads one published file into a folder: its details from the library, room on the
// volume (5,120,000 bytes must stay free), then the file, written to a new temporary file in
// the folder and renamed over the name the library gives (its last component only; "", "."
// and ".." are refused), and only over a regular file, never through a link. The library's
// credentials go along only to https (http on this machine) and never across a redirect.
class KCLFileDownloader : public std::enable_shared_from_this<KCLFileDownloader> {
public:
    using Completion = std::function<void(const QString& file, const Platform::Error& error)>;
    // The free bytes of the volume of a path; none when they cannot be read.
    using FreeSpace = std::function<std::optional<qint64>(const QString& path)>;
    static constexpr qint64 kReservedBytes = 5'120'000;

    static std::shared_ptr<KCLFileDownloader> make(std::shared_ptr<KCLCore> core,
                                                   const KCLPublish& publish,
                                                   const KCLDestination& destination,
                                                   FreeSpace freeSpace = {});

    // The completion runs once, on the main thread.
    void downloadToLocalFolder(const QString& folder, Completion completion);
    bool hasEnoughDiskSpace(qint64 bytes, const QString& path) const;
    const std::shared_ptr<Platform::Progress>& progress() const { return m_progress; }

private:
    KCLFileDownloader() = default;
    void start(const KCLDetailedFileInfo& info, const QString& folder);
    void finish(const QString& file, const Platform::Error& error);

    std::shared_ptr<KCLCore> m_core;
    KCLPublish m_publish;
    KCLDestination m_destination;
    FreeSpace m_freeSpace;
    std::shared_ptr<Platform::Progress> m_progress;
    std::mutex m_mutex;
    bool m_cancelled = false;
    Completion m_completion;
    std::shared_ptr<KRVNetwork::Task> m_task;
    QString m_temporary;
};
