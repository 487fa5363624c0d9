#pragma once

#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <memory>

namespace KRVV::Selection {

class GlobalWandSelectionImpl;

// Every pixel of the clicked colour, connected or not. Never changes once made.
class GlobalWandSelection {
public:
    GlobalWandSelection(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance);
    GlobalWandSelection(const GlobalWandSelection& other);
    GlobalWandSelection(GlobalWandSelection&& other) noexcept;
    GlobalWandSelection& operator=(const GlobalWandSelection&) = delete;
    ~GlobalWandSelection();

    // A new selection for another tolerance; a larger one tests only unselected pixels.
    GlobalWandSelection Refine(float tolerance, std::shared_ptr<Common::IProgress> progress,
                               Common::CancellationToken token) const;
    cv::Mat Matrix() const;
    float Tolerance() const;

private:
    std::unique_ptr<GlobalWandSelectionImpl> _impl;
};

class GlobalWandSelector {
public:
    virtual ~GlobalWandSelector() = default;
    // The image holds 8-bit Lab in its first three channels; the tolerance is a DeltaE2000
    // distance in (0, 100].
    virtual GlobalWandSelection Select(cv::Mat image, cv::Point point, float tolerance,
                                       std::shared_ptr<Common::IProgress> progress,
                                       Common::CancellationToken token);
};

} // namespace KRVV::Selection
