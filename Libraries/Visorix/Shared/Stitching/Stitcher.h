#pragma once

#include "Libraries/Visorix/Shared/Stitching/IStitcher.h"
#include "Libraries/Visorix/Shared/Stitching/ITranslationDetector.h"

namespace KRVV::Stitching {

// Pastes the frames of a store onto one canvas at the offsets its detector measures. Where a
// frame overlaps the one before it, a seam through the middle of the overlap (the diagonal of
// the overlapping rectangle for a diagonal move) decides which frame shows. The store's frames
// are only read: each frame is pasted through a mask.
class Stitcher : public IStitcher {
public:
    struct Geometry {
        cv::Rect firstFrame; // on the canvas
        cv::Size canvas;
    };

    explicit Stitcher(std::shared_ptr<ITranslationDetector> detector);

    std::pair<cv::Mat, std::vector<Translation>> Stitch(std::shared_ptr<IImageProvider> provider,
                                                        Common::ColorSpace colorSpace,
                                                        std::shared_ptr<Common::IProgress> progress,
                                                        Common::CancellationToken token) override;

    cv::Mat BuildResultImage(const std::shared_ptr<IImageProvider>& provider,
                             const std::vector<Translation>& translations, cv::Size frameSize,
                             int type, std::shared_ptr<Common::IProgress> progress,
                             Common::CancellationToken token);
    // The canvas is the bounding box of the placed frames, whichever way they move.
    static Geometry CalculateResultImageProperties(const std::vector<Translation>& translations,
                                                   cv::Size frameSize);
    // 255 where the frame is pasted, 0 where the seam cuts it away.
    static cv::Mat CropAndGetMask(const cv::Mat& frame, const Translation& translation,
                                  const cv::Rect& rect);
    // The mask for a seam through two points; `cutTowardOrigin` cuts the side toward column 0
    // or row 0, otherwise the side toward the last column or row. The frame only gives the size.
    static cv::Mat ClipAndGetMask(const cv::Mat& frame, cv::Point point1, cv::Point point2,
                                  bool cutTowardOrigin);

    const std::shared_ptr<ITranslationDetector>& Detector() const { return _detector; }

private:
    std::shared_ptr<ITranslationDetector> _detector;
};

} // namespace KRVV::Stitching
