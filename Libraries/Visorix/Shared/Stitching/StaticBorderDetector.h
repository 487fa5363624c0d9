#pragma once

#include "Libraries/Visorix/Shared/Stitching/StitcherMod.h"

#include <memory>

namespace KRVV::Stitching {

class StaticBorderDetectorImpl;

// Keeps the parts that stay the same in every frame (a toolbar above a scrolled area, a status
// bar below it) out of the stitching: finds the box in which consecutive frames differ, saves
// what lies outside it from the first frame, crops every frame of the store to the box, lets
// the wrapped stitcher stitch them and puts the saved borders back once around the result.
// One stitch at a time per object; a store is cropped by its stitch, so it is stitched once.
class StaticBorderDetector : public StitcherMod {
public:
    StaticBorderDetector(std::shared_ptr<IStitcher> stitcher, unsigned differenceThreshold,
                         unsigned neighbourMinimum);
    ~StaticBorderDetector() override;

    std::pair<cv::Mat, std::vector<Translation>> Stitch(std::shared_ptr<IImageProvider> provider,
                                                        Common::ColorSpace colorSpace,
                                                        std::shared_ptr<Common::IProgress> progress,
                                                        Common::CancellationToken token) override;

    StaticBorderDetectorImpl& Impl() const { return *_impl; }

private:
    std::unique_ptr<StaticBorderDetectorImpl> _impl;
};

// The work of StaticBorderDetector, open to its tests.
class StaticBorderDetectorImpl {
public:
    struct Ranges {
        cv::Range rows;
        cv::Range cols;
    };

    StaticBorderDetectorImpl(std::shared_ptr<IStitcher> stitcher, unsigned differenceThreshold,
                             unsigned neighbourMinimum);

    std::pair<cv::Mat, std::vector<Translation>> Stitch(std::shared_ptr<IImageProvider> provider,
                                                        Common::ColorSpace colorSpace,
                                                        std::shared_ptr<Common::IProgress> progress,
                                                        Common::CancellationToken token);
    void ExtractBorders(const std::shared_ptr<IImageProvider>& provider,
                        Common::ColorSpace colorSpace, std::shared_ptr<Common::IProgress> progress,
                        Common::CancellationToken token);
    void ApplyBorders(cv::Mat& image, std::shared_ptr<Common::IProgress> progress,
                      Common::CancellationToken token);
    // The content box: rows and columns (end exclusive) in which consecutive frames differ.
    Ranges FindContent(const std::shared_ptr<IImageProvider>& provider,
                       Common::ColorSpace colorSpace, cv::Size frameSize,
                       std::shared_ptr<Common::IProgress> progress,
                       Common::CancellationToken token);
    void SaveBorders(const cv::Mat& firstFrame, const Ranges& content);
    // The final size and where the stitched image lies in it.
    std::pair<cv::Size, Ranges> CalculateFinalImageSizeAndContentRanges(cv::Size stitched) const;
    void AddBorders(cv::Mat& finalImage, const Ranges& content) const;
    cv::Point FindTopAndLeftContentBoundary(const cv::Mat& difference) const; // (x=left, y=top)
    cv::Point
    FindBottomAndRightContentBoundary(const cv::Mat& difference) const; // (x=right, y=bottom)
    bool IsNoise(const cv::Mat& difference, int row, int column) const;

    const std::shared_ptr<IStitcher>& Stitcher() const { return _stitcher; }
    const cv::Mat& TopBorder() const { return _top; }
    const cv::Mat& BottomBorder() const { return _bottom; }
    const cv::Mat& LeftBorder() const { return _left; }
    const cv::Mat& RightBorder() const { return _right; }

private:
    bool IsChange(const cv::Mat& difference, int row, int column) const;

    std::shared_ptr<IStitcher> _stitcher;
    unsigned _differenceThreshold;
    unsigned _neighbourMinimum;
    cv::Mat _top;
    cv::Mat _bottom;
    cv::Mat _left;
    cv::Mat _right;
};

} // namespace KRVV::Stitching
