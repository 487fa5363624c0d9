#pragma once

#include "Libraries/Visorix/Shared/Common/ImageComponent.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>
#include <utility>

namespace KRVV::Selection {

class LassoSelectionImpl;

// One region grown from a point of the lasso's outline.
using LassoSeed = std::pair<cv::Point, Common::ImageComponent<uchar>>;
using LassoSeedList = std::list<LassoSeed>;

// A lasso area with every region of uniform colour under its outline cut out: what remains
// is the object drawn around. Never changes once made.
class LassoSelection {
public:
    LassoSelection(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask, float tolerance,
                   const LassoSeedList& seeds);
    LassoSelection(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask, float tolerance,
                   LassoSeedList&& seeds);
    LassoSelection(const LassoSelection& other);
    LassoSelection(LassoSelection&& other) noexcept;
    LassoSelection& operator=(const LassoSelection&) = delete;
    ~LassoSelection();

    // A larger tolerance lets the stored regions grow further into the selection; any other
    // snaps the lasso afresh.
    LassoSelection Refine(float tolerance, std::shared_ptr<Common::IProgress> progress,
                          Common::CancellationToken token) const;
    // The snapped mask, sharing the stored pixels; empty after a cancellation.
    cv::Mat Matrix() const;
    float Tolerance() const;
    const LassoSeedList& Seeds() const;

private:
    std::unique_ptr<LassoSelectionImpl> _impl;
};

class LassoSelector {
public:
    virtual ~LassoSelector() = default;
    // The image holds 8-bit Lab in its first three channels; the lasso mask is 8-bit single
    // channel of the image's size, nonzero inside the lasso.
    virtual LassoSelection Select(cv::Mat image, cv::Mat lassoMask, float tolerance,
                                  std::shared_ptr<Common::IProgress> progress,
                                  Common::CancellationToken token);
};

} // namespace KRVV::Selection
