#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Recognition/DominantColors.h"

#include <opencv2/core.hpp>

#include <memory>
#include <utility>
#include <vector>

namespace KRVV::Recognition {

struct SuiTextBlocks {
    static constexpr int CustomColor = -1;
    std::vector<cv::Rect> rects;
    int colorIndex = CustomColor;
    cv::Scalar color;
};

// The blocks of one detection, the palette they index and the background colour. The palette
// and background survive ClearSUIBlocks.
class SuiManager {
public:
    using iterator = std::vector<SuiTextBlocks>::iterator;
    using const_iterator = std::vector<SuiTextBlocks>::const_iterator;

    void Add(const SuiTextBlocks& block) { _textBlocks.push_back(block); }
    void ClearSUIBlocks() { _textBlocks.clear(); }
    void Reset();
    cv::Scalar GetColor(const SuiTextBlocks& block) const;
    bool HasColors() const { return !_dominantColors.empty(); }
    void SetColors(const std::vector<cv::Scalar>& colors) {
        if (&colors != &_dominantColors)
            _dominantColors = colors;
    }
    const std::vector<cv::Scalar>& Colors() const { return _dominantColors; }
    void SetBackgroundColor(const cv::Scalar& color) { _backgroundColor = color; }
    cv::Scalar BackgroundColor() const { return _backgroundColor; }
    void FindDominantColors(short count, const cv::Mat& image);
    iterator Begin() { return _textBlocks.begin(); }
    iterator End() { return _textBlocks.end(); }
    const_iterator CBegin() const { return _textBlocks.cbegin(); }
    const_iterator CEnd() const { return _textBlocks.cend(); }
    std::size_t Size() const { return _textBlocks.size(); }

private:
    std::vector<cv::Scalar> _dominantColors;
    cv::Scalar _backgroundColor{0, 0, 0, 0};
    std::vector<SuiTextBlocks> _textBlocks;
};

// Euclidean distance of two 8-bit HSV colours; hue is not taken round the circle (0 and 179
// are far apart), as the block colour rules expect.
double HsvDistance(const cv::Scalar& a, const cv::Scalar& b);

// Finds blocks of text or dense detail by morphology (sharpen, gradient, Otsu, horizontal
// closing, outer contours dense enough), gives each a colour and a palette index. Channels
// are used in the order they come, with blue-green-red conversion codes.
class SuiMorphologyBasedTextBlockDetector {
public:
    void Process(const cv::Mat& image, SuiManager& manager, int detailLevel,
                 const std::shared_ptr<Common::IProgress>& progress,
                 const Common::CancellationToken& token);
    void DetailLevelToTechnicalSettings(int detailLevel);
    cv::Mat Unsharp(const cv::Mat& image) const;
    std::vector<cv::Rect> FindInterestingRects(const cv::Mat& sharpened) const;
    std::vector<cv::Rect> PruneSmallRects(const std::vector<cv::Rect>& rects) const;
    std::vector<cv::Rect> PruneOutsideRects(const std::vector<cv::Rect>& rects) const;
    std::vector<std::pair<cv::Rect, cv::Scalar>>
    FindRectColors(const cv::Mat& image, const std::vector<cv::Rect>& rects) const;
    static bool FindOutsideColor(const cv::Mat& image, cv::Rect rect, cv::Scalar& out);
    void FindDominantColorsForManager(SuiManager& manager) const;
    cv::Scalar FindBackgroundColor(const cv::Mat& image) const;
    std::vector<ColorCluster> FindDominantColors(const cv::Mat& image) const;

    cv::Size GradientKernelSize() const { return _gradientKernelSize; }
    cv::Size ClosingKernelSize() const { return _closingKernelSize; }
    int MinimumWidth() const { return _minimumWidth; }
    int MinimumHeight() const { return _minimumHeight; }

private:
    double _minimumFillRatio = double(0.3f);
    cv::Size _gradientKernelSize{3, 3};
    cv::Size _closingKernelSize{9, 1};
    double _unsharpSigma = 1.0;
    double _unsharpThreshold = 2.0;
    double _unsharpAmount = 3.0;
    int _minimumWidth = 16;
    int _minimumHeight = 8;
    int _dominantColorCount = 4;
    int _paletteColorCount = 4;
};

} // namespace KRVV::Recognition
