#pragma once

#include "Libraries/KRVScrollingCapture/Shared/IImageProvider.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ScrollingCapture {

// A frame store that keeps the memory of loaded frames near a limit by writing the least
// recently used frames to files in a folder the caller owns (it should be private), reading
// them back when asked. At least the two most recently used frames stay in memory.
class MemoryEfficientImageProvider : public IImageProvider {
public:
    static constexpr unsigned long long kDefaultMemoryLimit = 209715200;
    static constexpr unsigned int kNameLength = 24;

    explicit MemoryEfficientImageProvider(const std::string& folderPath);
    MemoryEfficientImageProvider(const std::string& folderPath, unsigned long long memoryLimit);
    ~MemoryEfficientImageProvider() override;

    std::size_t Count() override;
    bool IsEmpty() override;
    // Throws std::runtime_error "Could not open or read file." when an unloaded frame's file
    // cannot be read back; the store is then unchanged.
    std::shared_ptr<cv::Mat> GetImageAt(std::size_t index) override;
    void SetImageAt(std::size_t index, cv::Mat& image) override;
    // Deletes every file the store wrote (and only those).
    void Clear() override;
    void Add(cv::Mat& image) override;
    std::shared_ptr<cv::Mat> GetLastImage() override;

    unsigned long long GetMemoryUsage() const;
    unsigned long long GetMatrixMemory(const cv::Mat& image) const;
    bool IsMatLoaded(std::size_t index) const;
    bool IsMatSaved(std::size_t index) const;
    bool UnloadMat();
    void LoadMat(cv::Mat& image, const std::string& path);
    bool SaveMat(cv::Mat& image, const std::string& path);
    // A name in the folder whose file does not exist yet.
    std::string GetTempFileName();
    std::string GetFolderPath() const { return m_folderPath; }

private:
    void CheckMemory(unsigned long long need);

    unsigned long long m_memoryLimit;
    std::string m_folderPath;
    std::deque<std::size_t> m_loadOrder;
    std::vector<std::pair<std::string, std::shared_ptr<cv::Mat>>> m_entries;
    mutable std::recursive_mutex m_mutex;
};

} // namespace ScrollingCapture
