/*
 * Holds frames as pairs of file path and matrix, either of which may be unset, and moves pixels to
 * disk when memory runs short. The load order lists the indices of loaded frames, least recently
 * used first: adding, fetching and replacing put an index at the back, unloading takes from the
 * front. Both containers are guarded by one mutex, which is recursive because the locking methods
 * call each other.
 */
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"

#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace ScrollingCapture {

namespace {

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// A name taken between drawing and creating it is drawn again, a few times at most.
constexpr int kNameAttempts = 16;

} // namespace

MemoryEfficientImageProvider::MemoryEfficientImageProvider(const std::string& folderPath)
    : MemoryEfficientImageProvider(folderPath, kDefaultMemoryLimit) {}

MemoryEfficientImageProvider::MemoryEfficientImageProvider(const std::string& folderPath,
                                                           unsigned long long memoryLimit)
    : m_memoryLimit(memoryLimit), m_folderPath(folderPath) {}

// The frame files are deleted with the store, so their paths are of no use after it.
MemoryEfficientImageProvider::~MemoryEfficientImageProvider() {
    Clear();
}

std::size_t MemoryEfficientImageProvider::Count() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries.size();
}

bool MemoryEfficientImageProvider::IsEmpty() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries.empty();
}

unsigned long long MemoryEfficientImageProvider::GetMatrixMemory(const cv::Mat& image) const {
    if (image.dims == 0)
        return 0;
    // Widened before multiplying, so that a large frame does not overflow int.
    return static_cast<unsigned long long>(image.cols) *
           static_cast<unsigned long long>(image.rows) * image.elemSize();
}

unsigned long long MemoryEfficientImageProvider::GetMemoryUsage() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    unsigned long long total = 0;
    for (const auto& entry : m_entries) {
        if (entry.second)
            total += GetMatrixMemory(*entry.second);
    }
    return total;
}

bool MemoryEfficientImageProvider::IsMatLoaded(std::size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_entries[index].second != nullptr;
}

bool MemoryEfficientImageProvider::IsMatSaved(std::size_t index) const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return !m_entries[index].first.empty();
}

// Called with the mutex held and before the new matrix is stored, so the newcomer is counted
// through `need` and cannot be the one unloaded. At most one frame goes per call, and a failed
// unload is ignored, so the limit can be exceeded. With the default limit and frames of 8,000,000
// bytes, 26 frames fit (208,000,000); adding the 27th would make 216,000,000, so frame 0 is
// written out.
void MemoryEfficientImageProvider::CheckMemory(unsigned long long need) {
    if (GetMemoryUsage() + need > m_memoryLimit && m_loadOrder.size() > 1)
        UnloadMat();
}

void MemoryEfficientImageProvider::Add(cv::Mat& image) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    CheckMemory(GetMatrixMemory(image));
    m_entries.emplace_back(std::string(), std::make_shared<cv::Mat>(image));
    m_loadOrder.push_back(m_entries.size() - 1);
}

std::shared_ptr<cv::Mat> MemoryEfficientImageProvider::GetImageAt(std::size_t index) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!IsMatLoaded(index)) {
        auto loaded = std::make_shared<cv::Mat>();
        // Loading comes before any change to the store, so an exception here leaves entries and
        // order as they were. The path is kept afterwards, which lets the next unload skip
        // writing.
        LoadMat(*loaded, m_entries[index].first);
        CheckMemory(GetMatrixMemory(*loaded));
        m_entries[index].second = loaded;
    }
    const auto found = std::find(m_loadOrder.begin(), m_loadOrder.end(), index);
    if (found != m_loadOrder.end())
        m_loadOrder.erase(found);
    m_loadOrder.push_back(index);
    return m_entries[index].second;
}

std::shared_ptr<cv::Mat> MemoryEfficientImageProvider::GetLastImage() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Needs at least one frame, since the subtraction is unsigned.
    return GetImageAt(Count() - 1);
}

void MemoryEfficientImageProvider::SetImageAt(std::size_t index, cv::Mat& image) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto& entry = m_entries[index];
    // The file holds the old pixels; if its path stayed, a later unload would keep it and drop the
    // new ones.
    if (!entry.first.empty()) {
        ::unlink(entry.first.c_str());
        entry.first.clear();
    }
    entry.second.reset();
    // The index leaves the order while its matrix is unset; otherwise UnloadMat could pick it and
    // free nothing.
    const auto found = std::find(m_loadOrder.begin(), m_loadOrder.end(), index);
    if (found != m_loadOrder.end())
        m_loadOrder.erase(found);
    CheckMemory(GetMatrixMemory(image));
    entry.second = std::make_shared<cv::Mat>(image);
    m_loadOrder.push_back(index);
}

void MemoryEfficientImageProvider::Clear() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (!entry.first.empty())
            ::unlink(entry.first.c_str());
    }
    m_entries.clear();
    m_loadOrder.clear();
}

bool MemoryEfficientImageProvider::UnloadMat() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_loadOrder.empty())
        return false;
    const std::size_t index = m_loadOrder.front();
    auto& entry = m_entries[index];
    if (!entry.second) {
        m_loadOrder.pop_front();
        return false;
    }
    // A frame that already has a file is not written again, so new pixels must come in through
    // SetImageAt. A taken name is redrawn; any other write failure keeps the frame loaded and in
    // the order.
    if (entry.first.empty()) {
        bool saved = false;
        for (int attempt = 0; attempt < kNameAttempts && !saved; ++attempt) {
            const std::string path = GetTempFileName();
            const FrameFile::WriteStatus status = FrameFile::write(*entry.second, path);
            if (status == FrameFile::WriteStatus::Failed)
                return false;
            if (status == FrameFile::WriteStatus::Written) {
                entry.first = path;
                saved = true;
            }
        }
        if (!saved)
            return false;
    }
    // This drops the store's reference; the pixels live on while a caller still holds the pointer
    // from GetImageAt.
    entry.second.reset();
    m_loadOrder.pop_front();
    return true;
}

void MemoryEfficientImageProvider::LoadMat(cv::Mat& image, const std::string& path) {
    FrameFile::read(image, path);
}

// Taken name and failed write both give false here; UnloadMat calls FrameFile::write itself
// because it redraws only for the first.
bool MemoryEfficientImageProvider::SaveMat(cv::Mat& image, const std::string& path) {
    return FrameFile::write(image, path) == FrameFile::WriteStatus::Written;
}

std::string MemoryEfficientImageProvider::GetTempFileName() {
    for (;;) {
        const std::string path =
            joinPath(m_folderPath, Utilities::GenerateRandomAlphanumericString(kNameLength));
        struct stat status {};
        // lstat does not follow links, so a dangling link counts as taken. It also fails when the
        // folder is missing, which ends the loop and leaves the error to the write.
        if (::lstat(path.c_str(), &status) != 0)
            return path;
    }
}

} // namespace ScrollingCapture
