/*
 * Stores frames in index order and moves the least recently used ones out to files and back. An
 * entry pairs a path with a matrix: an empty path means the pixels are in memory, a set path means
 * they lie on disk. _recency queues the indices in memory, oldest first. Add, Set and a reload in
 * At go through MakeRoomFor, which may send the front of that queue to disk by UnloadMat. One
 * recursive mutex guards this state, so locked methods can call one another; CheckEntry,
 * MakeRoomFor, Touch and PrivateFolderReady do not lock it themselves and rely on their caller.
 */
#include "Libraries/Visorix/Shared/Stitching/MemoryEfficientImageProvider.h"

#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/Visorix/Shared/Common/Random.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace KRVV::Stitching {

using ScrollingCapture::FrameFile;

namespace {

// A name drawn by someone else between drawing and creating it is drawn again, a few times.
constexpr int kNameAttempts = 16;

} // namespace

MemoryEfficientImageProvider::MemoryEfficientImageProvider(std::string folderPath,
                                                           std::uint64_t memoryLimit)
    : _folderPath(std::move(folderPath)), _memoryLimit(memoryLimit) {}

MemoryEfficientImageProvider::~MemoryEfficientImageProvider() {
    // rmdir removes only an empty folder, so the frame files have to go first.
    Clear();
    if (!_privateFolder.empty())
        ::rmdir(_privateFolder.c_str());
}

void MemoryEfficientImageProvider::CheckEntry(std::uint64_t index) const {
    if (index >= _entries.size())
        throw std::out_of_range("frame index " + std::to_string(index) + " is past the end");
}

std::uint64_t MemoryEfficientImageProvider::Count() {
    std::lock_guard lock(_mutex);
    return _entries.size();
}

bool MemoryEfficientImageProvider::Empty() {
    std::lock_guard lock(_mutex);
    return _entries.empty();
}

std::uint64_t MemoryEfficientImageProvider::MatrixMemory(const cv::Mat& matrix) const {
    if (matrix.dims == 0 || matrix.empty())
        return 0;
    // The factors are widened before multiplying, so a large frame does not overflow int: 1080
    // rows by 1920 columns of 3 bytes give 6220800.
    return std::uint64_t(matrix.rows) * std::uint64_t(matrix.cols) *
           std::uint64_t(matrix.elemSize());
}

std::uint64_t MemoryEfficientImageProvider::MemoryUsage() const {
    std::lock_guard lock(_mutex);
    std::uint64_t total = 0;
    for (const Entry& entry : _entries)
        if (entry.first.empty())
            total += MatrixMemory(entry.second);
    return total;
}

bool MemoryEfficientImageProvider::MatLoaded(std::uint64_t index) const {
    std::lock_guard lock(_mutex);
    CheckEntry(index);
    return _entries[index].first.empty();
}

bool MemoryEfficientImageProvider::MatSaved(std::uint64_t index) const {
    return !MatLoaded(index);
}

std::string MemoryEfficientImageProvider::FramePath(std::uint64_t index) const {
    std::lock_guard lock(_mutex);
    CheckEntry(index);
    return _entries[index].first;
}

void MemoryEfficientImageProvider::MakeRoomFor(const cv::Mat& matrix) {
    // With a limit of 100 bytes, 80 in memory and 30 arriving, 110 exceeds the limit and one
    // unload is tried, provided two frames are resident. Its result is ignored: the new frame is
    // taken in either way.
    if (_memoryLimit < MemoryUsage() + MatrixMemory(matrix) && _recency.size() >= kMinimumResident)
        UnloadMat();
}

void MemoryEfficientImageProvider::Touch(std::uint64_t index) {
    // The old position is removed first so that an index stands in the queue once.
    _recency.erase(std::remove(_recency.begin(), _recency.end(), index), _recency.end());
    _recency.push_back(index);
}

void MemoryEfficientImageProvider::Add(const cv::Mat& frame) {
    std::lock_guard lock(_mutex);
    MakeRoomFor(frame);
    _entries.emplace_back(std::string(), frame);
    _recency.push_back(_entries.size() - 1);
}

cv::Mat MemoryEfficientImageProvider::At(std::uint64_t index) {
    std::lock_guard lock(_mutex);
    CheckEntry(index);
    if (!_entries[index].first.empty()) {
        // Reading into a local leaves the entry as it was when LoadMat throws. The index is not in
        // _recency while its frame is on disk, so MakeRoomFor cannot pick it.
        cv::Mat loaded;
        LoadMat(loaded, _entries[index].first);
        MakeRoomFor(loaded);
        // The file is done with once its frame is back: a later unload writes a new one.
        ::unlink(_entries[index].first.c_str());
        _entries[index].first.clear();
        _entries[index].second = loaded;
    }
    Touch(index);
    return _entries[index].second;
}

cv::Mat MemoryEfficientImageProvider::Back() {
    std::lock_guard lock(_mutex);
    if (_entries.empty())
        throw std::out_of_range("the frame store is empty");
    return At(_entries.size() - 1);
}

void MemoryEfficientImageProvider::Set(std::uint64_t index, const cv::Mat& frame) {
    std::lock_guard lock(_mutex);
    CheckEntry(index);
    Entry& entry = _entries[index];
    if (!entry.first.empty()) {
        ::unlink(entry.first.c_str());
        entry.first.clear();
    }
    // The old pixels and the old queue position go before room is made; otherwise the replaced
    // frame would count towards the limit, or be written to a file for nothing.
    entry.second.release();
    _recency.erase(std::remove(_recency.begin(), _recency.end(), index), _recency.end());
    MakeRoomFor(frame);
    entry.second = frame;
    _recency.push_back(index);
}

void MemoryEfficientImageProvider::Clear() {
    std::lock_guard lock(_mutex);
    for (Entry& entry : _entries) {
        if (!entry.first.empty()) {
            ::unlink(entry.first.c_str());
            entry.first.clear();
        }
        entry.second.release();
    }
    _entries.clear();
    _recency.clear();
}

bool MemoryEfficientImageProvider::UnloadMat() {
    std::lock_guard lock(_mutex);
    if (_recency.empty())
        return false;
    // Queued indices stay valid because _entries shrinks only in Clear, which empties the queue
    // too.
    const std::uint64_t index = _recency.front();
    Entry& entry = _entries[index];
    if (!entry.first.empty()) {
        _recency.pop_front();
        return false;
    }
    bool saved = false;
    bool failed = false;
    for (int attempt = 0; attempt < kNameAttempts && !saved && !failed; ++attempt) {
        const std::string path = GetTempFileName();
        if (path.empty()) {
            failed = true;
            break;
        }
        // Exists means the name was taken after it was drawn, so the loop draws another; Failed
        // ends the loop at once.
        switch (FrameFile::write(entry.second, path)) {
        case FrameFile::WriteStatus::Written:
            entry.first = path;
            saved = true;
            break;
        case FrameFile::WriteStatus::Exists:
            break;
        case FrameFile::WriteStatus::Failed:
            failed = true;
            break;
        }
    }
    if (!saved) {
        if (!_saveFailureLogged) {
            _saveFailureLogged = true;
            std::fprintf(stderr,
                         "Frame store: a frame could not be written under '%s'; frames stay in "
                         "memory past the limit of %llu bytes.\n",
                         _folderPath.c_str(), static_cast<unsigned long long>(_memoryLimit));
        }
        return false;
    }
    // Drops just the store's reference: a caller still holding a header from At keeps the pixels
    // alive until that header goes.
    entry.second.release();
    entry.second = cv::Mat();
    _recency.pop_front();
    return true;
}

bool MemoryEfficientImageProvider::PrivateFolderReady() {
    if (!_privateFolder.empty())
        return true;
    std::vector<char> pattern(_folderPath.begin(), _folderPath.end());
    const char suffix[] = "frames-XXXXXX";
    // sizeof counts the terminating zero, which mkdtemp needs. No separator is inserted, so the
    // folder path must end in a slash for the new folder to lie inside it.
    pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
    // mkdtemp makes the folder with mode 0700, under a name nobody else holds.
    if (::mkdtemp(pattern.data()) == nullptr)
        return false;
    _privateFolder = pattern.data();
    return true;
}

std::string MemoryEfficientImageProvider::GetTempFileName() {
    std::lock_guard lock(_mutex);
    if (!PrivateFolderReady())
        return std::string();
    Common::Random random;
    for (;;) {
        const std::string path = _privateFolder + "/" + random.Alphanumeric(kNameLength);
        if (::access(path.c_str(), F_OK) != 0)
            return path;
    }
}

bool MemoryEfficientImageProvider::SaveMat(const cv::Mat& matrix, const std::string& path) {
    // Merges Exists and Failed into false; UnloadMat calls the writer directly because it treats
    // the two differently.
    return FrameFile::write(matrix, path) == FrameFile::WriteStatus::Written;
}

void MemoryEfficientImageProvider::LoadMat(cv::Mat& matrix, const std::string& path) {
    switch (FrameFile::tryRead(matrix, path)) {
    case FrameFile::ReadStatus::Read:
        return;
    case FrameFile::ReadStatus::NotOpened:
        throw std::runtime_error("'filename' could not be opened.");
    case FrameFile::ReadStatus::Damaged:
        throw std::runtime_error("'filename' could not be read.");
    }
}

} // namespace KRVV::Stitching
