#pragma once

#include "Libraries/Visorix/Shared/Inpainting/IInpainter.h"

namespace KRVV::Inpainting {

// Fills the whole selection with one flat colour: the one met most often in the ring just
// outside it (the selection grown by a square of `searchWindowSize`, less the selection). On a
// flat background the selection takes the background's colour. Colours are told apart by all
// four channels; of colours met equally often, the first to reach that count wins.
class Dingo7Inpainter : public IInpainter {
public:
    Dingo7Inpainter() = default;
    // At least 1; a side of 1 grows nothing, so the ring is empty and the fill (0, 0, 0, 0).
    explicit Dingo7Inpainter(int searchWindowSize);

    cv::Mat Inpaint(cv::Mat image, cv::Mat selectionMask,
                    std::shared_ptr<Common::IProgress> progress,
                    Common::CancellationToken token) override;

private:
    int _searchWindowSize = 3;
};

} // namespace KRVV::Inpainting
