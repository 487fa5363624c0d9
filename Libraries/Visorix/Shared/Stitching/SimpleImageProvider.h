#pragma once

#include "Libraries/Visorix/Shared/Stitching/IImageProvider.h"

#include <vector>

namespace KRVV::Stitching {

// Every frame in memory, sharing the pixels of the matrices it was given. Takes no lock:
// concurrent `At` is safe while nothing adds, sets or clears.
class SimpleImageProvider : public IImageProvider {
public:
    std::uint64_t Count() override;
    bool Empty() override;
    cv::Mat At(std::uint64_t index) override;
    void Clear() override;
    void Add(const cv::Mat& frame) override;
    cv::Mat Back() override;
    void Set(std::uint64_t index, const cv::Mat& frame) override;

private:
    std::vector<cv::Mat> _frames;
};

} // namespace KRVV::Stitching
