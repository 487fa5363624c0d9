#pragma once

#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/ImageComponent.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Recognition/ITextDetector.h"
#include "Libraries/Visorix/Shared/Recognition/TextBlock.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>
#include <utility>

namespace KRVV::Recognition {

// Finds lines of text in a gray picture without reading them: letters are strokes of nearly
// constant width. Two stroke-width maps (dark on light, light on dark) are cut into regions of
// similar width; regions that can be letters are kept, paired with their right-hand neighbours
// on a line, chained into lines, and each line becomes a block. The two polarities are kept
// apart until the blocks; their component ids overlap.
class StrokeWidthBasedTextDetector : public ITextDetector {
public:
    using Component = Common::ImageComponent<unsigned char>;
    using ComponentList = std::list<Component>;
    using LetterPair = std::pair<int, int>;

    // Blocks of both polarities, those inside another block's box dropped. Empty for an empty
    // picture or a cancelled run; a picture that is not 8-bit single channel is refused.
    virtual std::list<TextBlock> FindText(cv::Mat image,
                                          std::shared_ptr<Common::IProgress> progress,
                                          Common::CancellationToken token);

    // Drops the regions that cannot be letters (too small, uneven stroke, too thin, too
    // sparse, holding many others, inside another).
    void FilterComponentsForLetterCandidates(ComponentList& candidates,
                                             std::shared_ptr<Common::IProgress> progress,
                                             Common::CancellationToken token) const;
    // The (left, right) letter pairs standing side by side on a line; letters in no pair are
    // dropped. Cancelled: no pairs, the letters untouched.
    std::list<LetterPair>
    PairAndFilterUnpairedComponents(ComponentList& candidates,
                                    std::shared_ptr<Common::IProgress> progress,
                                    Common::CancellationToken token) const;
    // Chains the pairs into lines, one block per line; the letters used are moved out of
    // `candidates`.
    std::list<TextBlock> ConstructTextBlocks(ComponentList& candidates,
                                             const std::list<LetterPair>& pairs,
                                             std::shared_ptr<Common::IProgress> progress,
                                             Common::CancellationToken token) const;
};

} // namespace KRVV::Recognition
