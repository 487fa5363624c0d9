/*
 * Saves one matrix to a file of its own and loads it back, checking what the header claims against
 * the file before the pixels are read. The writing and reading sides copy the header fields by
 * hand, so their offsets and widths must change together. The throwing reader is the checking one
 * with a single exception for its failures.
 */
#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"

#include "Platform/Core/Limits.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScrollingCapture {

namespace {

[[noreturn]] void readFailed() {
    throw std::runtime_error("Could not open or read file.");
}

// write may take fewer bytes than offered, so the loop goes on from where the last call ended; a
// call interrupted by a signal is repeated.
bool writeAll(int fd, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t length) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (length > 0) {
        const ssize_t got = ::read(fd, bytes, length);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before `length` bytes arrived, which fails just like a read
        // error.
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// CV_MAT_TYPE keeps the depth and channel bits, so the comparison refuses a value with other bits
// set.
bool knownType(std::int32_t type) {
    return type == CV_MAT_TYPE(type) && CV_MAT_DEPTH(type) <= CV_64F && CV_MAT_CN(type) <= 4;
}

} // namespace

FrameFile::WriteStatus FrameFile::write(const cv::Mat& frame, const std::string& path) {
    const cv::Mat pixels = frame.isContinuous() ? frame : frame.clone();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST ? WriteStatus::Exists : WriteStatus::Failed;

    std::uint8_t header[kHeaderSize];
    const std::int32_t cols = pixels.cols;
    const std::int32_t rows = pixels.rows;
    const std::uint64_t elementSize = pixels.elemSize();
    const std::int32_t type = pixels.type();
    // The fields go to offsets 0, 4, 8 and 16 one by one; writing a struct instead could add
    // alignment padding and break the 20-byte layout.
    std::memcpy(header, &cols, 4);
    std::memcpy(header + 4, &rows, 4);
    std::memcpy(header + 8, &elementSize, 8);
    std::memcpy(header + 16, &type, 4);
    const std::size_t payload = pixels.total() * pixels.elemSize();
    const bool written =
        writeAll(fd, header, kHeaderSize) && (payload == 0 || writeAll(fd, pixels.data, payload));
    // close can report a late write error, so its result counts too. The unlink below hits a file
    // this call created, because a taken name has already returned at the open.
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return WriteStatus::Written;
    ::unlink(path.c_str());
    return WriteStatus::Failed;
}

void FrameFile::read(cv::Mat& frame, const std::string& path) {
    if (tryRead(frame, path) != ReadStatus::Read)
        readFailed();
}

FrameFile::ReadStatus FrameFile::tryRead(cv::Mat& frame, const std::string& path) {
    FileCloser file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0)
        return ReadStatus::NotOpened;
    // fstat asks about the open descriptor, so the type and length checked belong to the file the
    // pixels come from.
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))
        return ReadStatus::NotOpened;
    std::uint8_t header[kHeaderSize];
    if (!readAll(file.fd, header, kHeaderSize))
        return ReadStatus::Damaged;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
    std::uint64_t elementSize = 0;
    std::int32_t type = 0;
    std::memcpy(&cols, header, 4);
    std::memcpy(&rows, header + 4, 4);
    std::memcpy(&elementSize, header + 8, 8);
    std::memcpy(&type, header + 16, 4);
    if (!Platform::Limits::imageSizeAllowed(cols, rows) || !knownType(type) ||
        elementSize != static_cast<std::uint64_t>(CV_ELEM_SIZE(type)))
        return ReadStatus::Damaged;
    // For 100 columns by 50 rows of 4-byte pixels this is 20,000, so the file must be exactly
    // 20,020 bytes long.
    const std::uint64_t payload = std::uint64_t(cols) * std::uint64_t(rows) * elementSize;
    if (static_cast<std::uint64_t>(status.st_size) != kHeaderSize + payload)
        return ReadStatus::Damaged;
    cv::Mat loaded = frame;
    // A matrix with gaps between its rows gets a new buffer too, because readAll fills one
    // unbroken run of bytes.
    if (loaded.empty() || loaded.rows != rows || loaded.cols != cols || loaded.type() != type ||
        !loaded.isContinuous())
        loaded.create(rows, cols, type);
    if (!readAll(file.fd, loaded.data, payload))
        return ReadStatus::Damaged;
    frame = loaded;
    return ReadStatus::Read;
}

} // namespace ScrollingCapture
