#pragma once

#include "Libraries/KRVScrollingCapture/Shared/StitchingModifier.h"

namespace ScrollingCapture {

// Takes fixed borders (headers, footers, side panels: parts that do not move with the content)
// off the frames before the wrapped stitcher runs, and puts them back on its result.
class BorderDetection : public StitchingModifier {
public:
    bool Stitch(IImageProvider& frames, cv::Mat& result, IStitcherListener* listener,
                int progressStart, int progressEnd, bool reportCompletion) override;
    std::vector<Translation> GetTranslations() const override;

    // Finds and keeps the borders and replaces the frames of the store by their content parts;
    // true when borders were taken off.
    virtual bool ExtractBorders(IImageProvider& frames) = 0;
    // Puts the kept borders back around the stitched image.
    virtual bool ApplyBorders(cv::Mat& stitched) = 0;

protected:
    using StitchingModifier::StitchingModifier;
};

} // namespace ScrollingCapture
