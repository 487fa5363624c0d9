#pragma once

#include "Libraries/Visorix/Shared/Common/ImageComponent.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <memory>

namespace KRVV::Selection {

class WandSelectionImpl;

// The connected area around a clicked pixel, with what a larger tolerance needs to grow it
// without testing the selected pixels again. Never changes once made.
class WandSelection {
public:
    WandSelection(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                  const Common::ImageComponent<uchar>& component);
    WandSelection(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                  Common::ImageComponent<uchar>&& component);
    WandSelection(const WandSelection& other);
    WandSelection(WandSelection&& other) noexcept;
    WandSelection& operator=(const WandSelection&) = delete;
    ~WandSelection();

    // A new selection for another tolerance; this one stays as it is.
    WandSelection Refine(float tolerance, std::shared_ptr<Common::IProgress> progress,
                         Common::CancellationToken token) const;
    // The mask (255 selected), sharing the stored pixels; empty after a cancellation.
    cv::Mat Matrix() const;
    float Tolerance() const;
    const Common::ImageComponent<uchar>& Component() const;

private:
    std::unique_ptr<WandSelectionImpl> _impl;
};

class WandSelector {
public:
    virtual ~WandSelector() = default;
    // The image holds 8-bit Lab in its first three channels; the tolerance is a DeltaE2000
    // distance in (0, 100].
    virtual WandSelection Select(cv::Mat image, cv::Point point, float tolerance,
                                 std::shared_ptr<Common::IProgress> progress,
                                 Common::CancellationToken token);
};

} // namespace KRVV::Selection
