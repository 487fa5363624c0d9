#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace KRVV::Stitching {

// The frames of one stitch, by index. `At` may be called from several threads at once while
// nothing adds or clears frames. Frames are handed out as matrix headers: the header's
// reference count keeps the pixels alive even when the store lets go of them meanwhile (a
// store that spills frames to files may do so on another thread's `At`).
class IImageProvider {
public:
    virtual ~IImageProvider() = default;
    virtual std::uint64_t Count() = 0;
    virtual bool Empty() = 0;
    // Throws std::out_of_range at or past the end.
    virtual cv::Mat At(std::uint64_t index) = 0;
    virtual void Clear() = 0;
    // Keeps a header copy: the pixels stay shared with the caller's matrix.
    virtual void Add(const cv::Mat& frame) = 0;
    // The last frame; throws std::out_of_range on an empty store.
    virtual cv::Mat Back() = 0;
    // Replaces the frame at an index (a header copy, as Add keeps); throws std::out_of_range.
    virtual void Set(std::uint64_t index, const cv::Mat& frame) = 0;
};

} // namespace KRVV::Stitching
