#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace ScrollingCapture {

// One frame in a file of the framework's own: a 20-byte header in the processor's byte order
// (columns int32, rows int32, element size uint64, matrix type int32), then the pixels row
// after row without gaps. No magic number, version or checksum.
class FrameFile {
public:
    static constexpr std::size_t kHeaderSize = 20;

    enum class WriteStatus { Written, Exists, Failed };
    // Why a read gave no frame: the file could not be opened, or what it holds is not a frame.
    enum class ReadStatus { Read, NotOpened, Damaged };

    // Creates the file (never follows a link, never replaces a file: Exists when the name is
    // taken), mode 0600. A sub-matrix is written through a continuous copy. A failed write
    // removes what it began.
    static WriteStatus write(const cv::Mat& frame, const std::string& path);
    // Checks the header before anything is allocated (positive size within the image limits, a
    // known type, its element size, the file's length) and throws std::runtime_error "Could not
    // open or read file." for anything else. `frame` keeps its buffer when size and type match.
    static void read(cv::Mat& frame, const std::string& path);
    // The same checks, answering why instead of throwing; `frame` is unchanged unless Read.
    static ReadStatus tryRead(cv::Mat& frame, const std::string& path);
};

} // namespace ScrollingCapture
