#pragma once

#include "Libraries/Visorix/Shared/Inpainting/IInpainter.h"

namespace KRVV::Inpainting {

// Content-aware fill by straight-line interpolation across the masked spans, along rows and
// along columns, over the mask's bounding box grown by one pixel. The direction where the
// surroundings vary more goes first; the second pass refills only spans whose end colours
// nearly agree, once a marked jump between spans has switched it on.
class Lingo6Inpainter : public IInpainter {
public:
    Lingo6Inpainter() = default;
    explicit Lingo6Inpainter(int samplingInterval) : _samplingInterval(samplingInterval) {}

    cv::Mat Inpaint(cv::Mat image, cv::Mat mask, std::shared_ptr<Common::IProgress> progress,
                    Common::CancellationToken token) override;

    static cv::Rect GetPaddedBoundingRect(cv::Mat mask);
    // True when the colours change faster going down than across: the rows go first.
    bool HorizontalGradient(cv::Mat area) const;
    cv::Mat InpaintHorizontally(cv::Mat image, cv::Rect rect, cv::Mat mask,
                                const std::shared_ptr<Common::IProgress>& progress,
                                const Common::CancellationToken& token, bool secondPass) const;
    cv::Mat InpaintVertically(cv::Mat image, cv::Rect rect, cv::Mat mask,
                              const std::shared_ptr<Common::IProgress>& progress,
                              const Common::CancellationToken& token, bool secondPass) const;
    // Sum of the absolute differences of the four channels.
    static int ScalarDiff(cv::Scalar_<uchar> a, cv::Scalar_<uchar> b);

private:
    cv::Mat InpaintLines(cv::Mat image, cv::Rect rect, cv::Mat mask,
                         const std::shared_ptr<Common::IProgress>& progress,
                         const Common::CancellationToken& token, bool secondPass,
                         bool alongRows) const;

    int _samplingInterval = 10;
};

} // namespace KRVV::Inpainting
