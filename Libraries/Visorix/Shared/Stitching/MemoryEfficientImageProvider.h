#pragma once

#include "Libraries/Visorix/Shared/Stitching/IImageProvider.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace KRVV::Stitching {

// Keeps the bytes of the frames in memory near a limit: when a new or reloaded frame would pass
// it, the least recently used frame goes to a frame file and is read back when asked for. The
// limit is soft: at most one frame leaves per Add or reload, never while fewer than two are in
// memory, and none when its file cannot be written (then the store runs over its limit).
//
// Frame files lie in a private folder (mode 0700) that the store makes on its first save, named
// by the folder path with a random suffix appended; each file is created anew (never through a
// link, never over an existing file) with mode 0600. Clear and destruction remove them all.
class MemoryEfficientImageProvider : public IImageProvider {
public:
    static constexpr unsigned kMinimumResident = 2;
    static constexpr unsigned kNameLength = 24;
    static constexpr std::uint64_t kDefaultMemoryLimit = 209715200;

    explicit MemoryEfficientImageProvider(std::string folderPath,
                                          std::uint64_t memoryLimit = kDefaultMemoryLimit);
    ~MemoryEfficientImageProvider() override;
    MemoryEfficientImageProvider(const MemoryEfficientImageProvider&) = delete;
    MemoryEfficientImageProvider& operator=(const MemoryEfficientImageProvider&) = delete;

    std::uint64_t Count() override;
    bool Empty() override;
    // Reads a frame on disk back first: std::runtime_error "'filename' could not be opened."
    // or "'filename' could not be read." when its file is gone or damaged; the frame then
    // stays on disk and nothing else moves.
    cv::Mat At(std::uint64_t index) override;
    void Clear() override;
    void Add(const cv::Mat& frame) override;
    cv::Mat Back() override;
    void Set(std::uint64_t index, const cv::Mat& frame) override;

    std::uint64_t MemoryLimit() const { return _memoryLimit; }
    std::string FolderPath() const { return _folderPath; }
    std::uint64_t MemoryUsage() const;
    std::uint64_t MatrixMemory(const cv::Mat& matrix) const;
    bool MatLoaded(std::uint64_t index) const;
    bool MatSaved(std::uint64_t index) const;
    // The path of a frame on disk (empty for one in memory); throws std::out_of_range.
    std::string FramePath(std::uint64_t index) const;
    // The least recently used frame to a file; true when a frame left memory.
    bool UnloadMat();
    // A path in the private folder that names no file yet (empty when the folder cannot be
    // made).
    std::string GetTempFileName();
    bool SaveMat(const cv::Mat& matrix, const std::string& path);
    void LoadMat(cv::Mat& matrix, const std::string& path);

private:
    using Entry = std::pair<std::string, cv::Mat>;

    void CheckEntry(std::uint64_t index) const;
    void MakeRoomFor(const cv::Mat& matrix);
    void Touch(std::uint64_t index);
    bool PrivateFolderReady();

    const std::string _folderPath;
    const std::uint64_t _memoryLimit;
    std::string _privateFolder;
    bool _saveFailureLogged = false;
    std::deque<std::uint64_t> _recency;
    std::vector<Entry> _entries;
    mutable std::recursive_mutex _mutex;
};

} // namespace KRVV::Stitching
