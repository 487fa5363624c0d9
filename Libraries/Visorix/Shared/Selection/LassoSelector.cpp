/*
 * Shrinks a lasso area to the object inside it by cutting out the regions of similar colour that
 * its outline runs through. Select walks the outline, grows a region from each outline pixel that
 * no earlier region covers, and removes the union of these regions from the lasso mask. Each seed
 * point is kept with its region, so that Refine can carry the regions on from where they stopped
 * and cut what they gain out of the snapped mask.
 */
#include "Libraries/Visorix/Shared/Selection/LassoSelector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <stdexcept>

namespace KRVV::Selection {

using Common::AssociationFunctionFactory;
using Common::CancellationToken;
using Common::FinishState;
using Common::ImageComponent;
using Common::ImageUtilities;
using Common::IProgress;
using Common::NoProgress;
using Common::PixelProgressReporter;
using Common::PointStack;

namespace {

// Marks a region's pixels in a mask: the region's own mask combined in, without making a
// whole-image mask per region.
void Cover(cv::Mat& mask, const ImageComponent<uchar>& region) {
    for (const auto& element : region) {
        const cv::Point p = element.Position();
        // The value has to be 255, not just nonzero: Uncovered inverts the bits, and a 1 would
        // become 254 and leave the pixel selected. Where regions overlap, the same value is simply
        // written again.
        mask.ptr<uchar>(p.y)[p.x] = 255;
    }
}

// The pixels of `mask` that no region covers.
cv::Mat Uncovered(const cv::Mat& mask, const cv::Mat& covered) {
    cv::Mat notCovered, result;
    // A covered 255 becomes 0 and clears the pixel; an uncovered 0 becomes 255 and lets the mask's
    // own value through, so a lasso value of 1 stays 1.
    cv::bitwise_not(covered, notCovered);
    cv::bitwise_and(notCovered, mask, result);
    return result;
}

} // namespace

// The state behind a selection. The lasso mask is kept as drawn, because snapping afresh has to
// start from it and not from the already reduced snapped mask.
class LassoSelectionImpl {
public:
    LassoSelectionImpl(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask, float tolerance,
                       const LassoSeedList& seeds)
        : _image(image), _lassoMask(lassoMask), _snappedMask(snappedMask), _tolerance(tolerance),
          _seeds(seeds) {}
    LassoSelectionImpl(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask, float tolerance,
                       LassoSeedList&& seeds)
        : _image(image), _lassoMask(lassoMask), _snappedMask(snappedMask), _tolerance(tolerance),
          _seeds(std::move(seeds)) {}

    LassoSelection Refine(float newTolerance, std::shared_ptr<IProgress> progress,
                          CancellationToken token) const;

    cv::Mat _image;
    cv::Mat _lassoMask;
    cv::Mat _snappedMask;
    float _tolerance;
    LassoSeedList _seeds;
};

LassoSelection LassoSelector::Select(cv::Mat image, cv::Mat lassoMask, float tolerance,
                                     std::shared_ptr<IProgress> progress, CancellationToken token) {
    progress->OnStart();
    PixelProgressReporter reporter(image.rows * image.cols, 10, progress, 1, 1);
    const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(tolerance);
    if (lassoMask.type() != CV_8UC1) {
        // OnStart has already gone out, so the progress is finished before the throw.
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'selectionMask' must be an 8 bit single channel image.");
    }
    // A mask of another size would be read beside the image's pixels.
    if (lassoMask.rows != image.rows || lassoMask.cols != image.cols) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'selectionMask' must be the size of 'image'.");
    }
    const cv::Mat edges = ImageUtilities::Edges(lassoMask, 3);
    LassoSeedList seeds;
    cv::Mat covered = cv::Mat::zeros(image.rows, image.cols, CV_8UC1);
    for (int y = 0; y < edges.rows; ++y) {
        const uchar* edgeRow = edges.ptr<uchar>(y);
        for (int x = 0; x < edges.cols; ++x) {
            // Outline pixels already inside a region need no growth of their own: an outline drawn
            // wholly over one plain background can end up with a single seed.
            if (edgeRow[x] != 0 && covered.ptr<uchar>(y)[x] == 0) {
                const cv::Point seed(x, y);
                ImageComponent<uchar> region = ImageUtilities::ConnectedComponentFromOrigin(
                    image, seed, predicate, PointStack(), std::make_shared<NoProgress>(), token);
                // Has to come before the move below, which gives the region's contents away.
                Cover(covered, region);
                seeds.emplace_back(seed, std::move(region));
            }
            // This also catches a growth that the token cut short, so an incomplete region does
            // not reach a snapped mask.
            if (token.Cancelled()) {
                progress->OnFinish(FinishState::Cancelled);
                return LassoSelection(image, lassoMask, cv::Mat(), tolerance, std::move(seeds));
            }
            reporter.PixelProcessed();
        }
    }
    const cv::Mat snapped = Uncovered(lassoMask, covered);
    progress->OnFinish(FinishState::Finished);
    return LassoSelection(image, lassoMask, snapped, tolerance, std::move(seeds));
}

LassoSelection LassoSelectionImpl::Refine(float newTolerance, std::shared_ptr<IProgress> progress,
                                          CancellationToken token) const {
    // Regions can only be carried on when the tolerance rises. An equal or smaller one, a NaN, or
    // the empty mask of a cancelled selection goes back to the whole lasso.
    if (!(newTolerance > _tolerance) || _snappedMask.empty()) {
        LassoSelector selector;
        return selector.Select(_image, _lassoMask, newTolerance, progress, token);
    }
    progress->OnStart();
    LassoSeedList grownSeeds;
    cv::Mat added = cv::Mat::zeros(_image.rows, _image.cols, CV_8UC1);
    const float n = float(_seeds.size());
    unsigned k = 0;
    // The outline is not walked again, since Select left each of its pixels either covered or with
    // a seed of its own.
    for (const auto& [seed, region] : _seeds) {
        ++k;
        const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(newTolerance);
        // Growth is confined to pixels still selected. Each region works against the same stored
        // mask, so two of them may claim the same pixel. The token is not passed on: a
        // cancellation waits until the current region is done.
        ImageComponent<uchar> grown = ImageUtilities::ConnectedComponentFromOrigin(
            _image, _snappedMask, seed, predicate, region.TerminationPoints(),
            std::make_shared<NoProgress>(), CancellationToken::None());
        Cover(added, grown);
        grownSeeds.emplace_back(seed, std::move(grown));
        if (token.Cancelled()) {
            progress->OnFinish(FinishState::Cancelled);
            // With an empty mask under the new tolerance, the next Refine snaps the lasso afresh.
            return LassoSelection(_image, _lassoMask, cv::Mat(), newTolerance,
                                  std::move(grownSeeds));
        }
        // Four seeds report 25, 50, 75 and 100. Without seeds the loop does not run, so `n` is
        // never a zero divisor.
        progress->OnProgress(1, 1, float(k) * 100.0f / n);
    }
    const cv::Mat snapped = Uncovered(_snappedMask, added);
    progress->OnFinish(FinishState::Finished);
    return LassoSelection(_image, _lassoMask, snapped, newTolerance, std::move(grownSeeds));
}

LassoSelection::LassoSelection(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask,
                               float tolerance, const LassoSeedList& seeds)
    : _impl(std::make_unique<LassoSelectionImpl>(image, lassoMask, snappedMask, tolerance, seeds)) {
}

LassoSelection::LassoSelection(cv::Mat image, cv::Mat lassoMask, cv::Mat snappedMask,
                               float tolerance, LassoSeedList&& seeds)
    : _impl(std::make_unique<LassoSelectionImpl>(image, lassoMask, snappedMask, tolerance,
                                                 std::move(seeds))) {}

// Copies the seed list, while the matrices go on sharing their pixels.
LassoSelection::LassoSelection(const LassoSelection& other)
    : _impl(std::make_unique<LassoSelectionImpl>(*other._impl)) {}

LassoSelection::LassoSelection(LassoSelection&& other) noexcept = default;

// The implementation type is complete here, unlike in the header, so its deletion can be compiled.
LassoSelection::~LassoSelection() = default;

LassoSelection LassoSelection::Refine(float tolerance, std::shared_ptr<IProgress> progress,
                                      CancellationToken token) const {
    return _impl->Refine(tolerance, std::move(progress), std::move(token));
}

cv::Mat LassoSelection::Matrix() const {
    return _impl->_snappedMask;
}

float LassoSelection::Tolerance() const {
    return _impl->_tolerance;
}

const LassoSeedList& LassoSelection::Seeds() const {
    return _impl->_seeds;
}

} // namespace KRVV::Selection
