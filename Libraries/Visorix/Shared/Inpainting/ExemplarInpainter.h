#pragma once

#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainterParameters.h"
#include "Libraries/Visorix/Shared/Inpainting/IInpainter.h"

#include <list>
#include <memory>
#include <vector>

namespace KRVV::Inpainting {

class ExemplarInpainterImpl;

// How much each of the best source patches counts in the blend, in list order: 1 / (error + 1),
// normalised to 1, so the closest match counts most.
std::vector<double> ExemplarBlendWeights(const std::list<ExemplarCandidate>& best);

// Fills a hole patch by patch with patches copied from the rest of the picture: the most
// promising target on the hole's border goes first, the source patches that best match its
// known pixels (searched in windows around the patches placed so far) are blended into its
// unknown ones, and the border moves on until the hole is closed. The picture is 8-bit Lab.
// One inpainter runs one fill at a time.
class ExemplarInpainter : public IInpainter {
public:
    // Refuses a patch side below 3 or even, a largest window not odd and wider than the patch,
    // a smallest window below 1 or even, no neighbours, and a drop-off below 1 or not a number.
    ExemplarInpainter(int patchSize, int maxWindowSize, int minWindowSize, unsigned numNeighbors,
                      float confidenceDropoffFactor);
    explicit ExemplarInpainter(const std::shared_ptr<ExemplarInpainterParameters>& parameters);
    ~ExemplarInpainter() override;

    // The filled picture; empty when cancelled (seen after the patch being filled) or when no
    // source patch fits any target.
    cv::Mat Inpaint(cv::Mat image, cv::Mat selectionMask,
                    std::shared_ptr<Common::IProgress> progress,
                    Common::CancellationToken token) override;

private:
    std::unique_ptr<ExemplarInpainterImpl> _impl;
};

} // namespace KRVV::Inpainting
