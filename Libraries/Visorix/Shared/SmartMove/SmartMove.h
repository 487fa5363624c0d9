#pragma once

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace KRVV::Common::SmartMove {

// Settings of one search; only the sink, the token and the rectangles to ignore are set by
// callers, the rest keep their defaults.
class SmartMoveParams : public ProgressBarParams {
public:
    double PruneSmallComponentsThreshold() const { return _pruneSmall; }
    double PruneLargeComponentsThreshold() const { return _pruneLarge; }
    double DistanceCombinePercent() const { return _distancePercent; }
    bool CombineUsingDistances() const { return _distancePercent != 0.0; }
    int DistanceCombinePasses() const { return _distancePasses; }
    int PixelPruningMinimumAreaSize() const { return _minimumArea; }
    int PixelPruningMinimumLengthSize() const { return _minimumLength; }
    std::list<cv::Rect> GetIgnoreRects() const { return _ignoreRects; }
    void SetIgnoreRects(const std::list<cv::Rect>& rects) {
        if (&rects != &_ignoreRects)
            _ignoreRects = rects;
    }

private:
    double _pruneSmall = 0.001;
    double _pruneLarge = 1.0;
    double _distancePercent = 5.0;
    int _distancePasses = 5;
    int _minimumArea = 50;
    int _minimumLength = 5;
    std::list<cv::Rect> _ignoreRects;
};

using ComponentList = std::list<ImageComponent<uchar>>;

// The movable objects of a flat picture: labelled regions of associated colour, filtered by
// size and ignored rectangles, small close ones merged, ordered by bounding-box area.
ComponentList GetSmartMoveComponents(const cv::Mat& image, const AssociationFunction& association,
                                     SmartMoveParams params);
bool AcceptComponentSize(const ImageComponent<uchar>& component, double imageArea,
                         double pruneSmall, double pruneLarge, double minimumArea,
                         double minimumLength);
bool IsContainedInIgnoredRect(const ImageComponent<uchar>& component,
                              const std::list<cv::Rect>& rects);
void CombineComponentsByDistance(cv::Size imageSize, int passes, double percent,
                                 ComponentList& components,
                                 const std::shared_ptr<IProgress>& progress);
bool IsOverlapingAndWithinDistance(double maximumDistance, double maximumArea,
                                   const ImageComponent<uchar>& a, const ImageComponent<uchar>& b);
void SortComponentsByAreaIncreasing(ComponentList& components);

} // namespace KRVV::Common::SmartMove
