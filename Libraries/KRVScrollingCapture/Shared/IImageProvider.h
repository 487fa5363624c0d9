#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <memory>

namespace ScrollingCapture {

// A store of frames. Storing a frame keeps a header of the caller's matrix (its pixels are
// shared, not copied), and a frame handed out shares its pixels with the store. Count and
// GetImageAt may be called from several threads at once while nothing is added or replaced.
class IImageProvider {
public:
    virtual ~IImageProvider() = default;

    virtual std::size_t Count() = 0;
    virtual bool IsEmpty() = 0;
    virtual std::shared_ptr<cv::Mat> GetImageAt(std::size_t index) = 0;
    virtual void SetImageAt(std::size_t index, cv::Mat& image) = 0;
    virtual void Clear() = 0;
    virtual void Add(cv::Mat& image) = 0;
    virtual std::shared_ptr<cv::Mat> GetLastImage() = 0;
};

} // namespace ScrollingCapture
