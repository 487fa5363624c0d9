/*
 * Selects the pixels whose colour is close enough to the clicked pixel's, wherever they lie, by
 * testing them one by one. Select scans the whole image into a new mask, and Refine scans only the
 * pixels the stored mask leaves out when the tolerance grows. A selection keeps image, point, mask
 * and tolerance together because a refinement needs all four. Copies of a cv::Mat share pixels, so
 * the scans write to fresh matrices and leave the masks of existing selections alone.
 */
#include "Libraries/Visorix/Shared/Selection/GlobalWandSelector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

namespace KRVV::Selection {

using Common::AssociationFunctionFactory;
using Common::CancellationToken;
using Common::FinishState;
using Common::ImageUtilities;
using Common::IProgress;
using Common::PixelProgressReporter;

namespace {

// Tests the pixels row by row; `skip` (when not empty) names pixels already selected, which
// are neither tested nor counted. False when the token was found cancelled.
template <typename Predicate>
bool ScanWith(const cv::Mat& image, const cv::Mat& skip, cv::Scalar_<uchar> reference,
              const Predicate& predicate, cv::Mat& mask, PixelProgressReporter& reporter,
              const CancellationToken& token) {
    const int channels = image.channels();
    for (int y = 0; y < image.rows; ++y) {
        const uchar* skipRow = skip.empty() ? nullptr : skip.ptr<uchar>(y);
        // Only matches are written, so the mask must come in zeroed, 8-bit and of the image's
        // size.
        uchar* out = mask.ptr<uchar>(y);
        for (int x = 0; x < image.cols; ++x) {
            // This also passes by the cancellation check below, so a cancellation is noticed at
            // the next tested pixel.
            if (skipRow && skipRow[x] != 0)
                continue;
            if (predicate(reference, ImageUtilities::UncheckedValue(image, channels, x, y)))
                out[x] = 255;
            // On false the mask is partly filled; both callers drop it.
            if (token.Cancelled())
                return false;
            reporter.PixelProcessed();
        }
    }
    return true;
}

// The memoised predicate the selectors make is called without std::function.
bool Scan(const cv::Mat& image, const cv::Mat& skip, cv::Scalar_<uchar> reference,
          const Common::AssociationFunction& predicate, cv::Mat& mask,
          PixelProgressReporter& reporter, const CancellationToken& token) {
    // target gives null unless the function holds exactly this type; other predicates take the
    // std::function call below.
    if (const auto* memoised = predicate.target<Common::MemoisedDeltaE2000Predicate>())
        return ScanWith(image, skip, reference, *memoised, mask, reporter, token);
    return ScanWith(image, skip, reference, predicate, mask, reporter, token);
}

} // namespace

class GlobalWandSelectionImpl {
public:
    GlobalWandSelectionImpl(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance)
        : _image(image), _origin(origin), _mask(mask), _tolerance(tolerance) {}

    GlobalWandSelection Refine(float newTolerance, std::shared_ptr<IProgress> progress,
                               CancellationToken token) const {
        // A pixel within a small distance is also within a larger one, so only a growing tolerance
        // can build on the stored mask. From 10, a refinement to 20 scans the unselected pixels,
        // while 5, 10 or a NaN goes to a fresh Select. Select sends its own OnStart, so this test
        // comes before the one below.
        if (!(newTolerance > _tolerance) || _mask.empty()) {
            GlobalWandSelector selector;
            return selector.Select(_image, _origin, newTolerance, progress, token);
        }
        progress->OnStart();
        PixelProgressReporter reporter(_image.rows * _image.cols, 10, progress, 1, 1);
        const auto reference = ImageUtilities::ElementFromMat(_image, _origin).Value();
        const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(newTolerance);
        cv::Mat added = cv::Mat::zeros(_image.rows, _image.cols, CV_8UC1);
        if (!Scan(_image, _mask, reference, predicate, added, reporter, token)) {
            progress->OnFinish(FinishState::Cancelled);
            // The stored mask still answers to the stored tolerance, not to the new one.
            return GlobalWandSelection(_image, _origin, _mask, _tolerance);
        }
        cv::Mat combined;
        // The result goes to a new matrix because `_mask` shares its pixels with copies of this
        // selection and with what Matrix() handed out.
        cv::bitwise_or(_mask, added, combined);
        progress->OnFinish(FinishState::Finished);
        return GlobalWandSelection(_image, _origin, combined, newTolerance);
    }

    cv::Mat _image;
    cv::Point _origin;
    cv::Mat _mask;
    float _tolerance;
};

GlobalWandSelection GlobalWandSelector::Select(cv::Mat image, cv::Point point, float tolerance,
                                               std::shared_ptr<IProgress> progress,
                                               CancellationToken token) {
    progress->OnStart();
    PixelProgressReporter reporter(image.rows * image.cols, 200, progress, 1, 1);
    const auto reference = ImageUtilities::ElementFromMat(image, point).Value();
    const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(tolerance);
    cv::Mat mask = cv::Mat::zeros(image.rows, image.cols, CV_8UC1);
    if (!Scan(image, cv::Mat(), reference, predicate, mask, reporter, token)) {
        progress->OnFinish(FinishState::Cancelled);
        // The empty mask makes a later Refine select from scratch.
        return GlobalWandSelection(image, point, cv::Mat(), tolerance);
    }
    progress->OnFinish(FinishState::Finished);
    return GlobalWandSelection(image, point, mask, tolerance);
}

GlobalWandSelection::GlobalWandSelection(cv::Mat image, cv::Point origin, cv::Mat mask,
                                         float tolerance)
    : _impl(std::make_unique<GlobalWandSelectionImpl>(image, origin, mask, tolerance)) {}

// The copy gets its own implementation object, but the matrices in it share pixels with the
// other's. A moved-from selection has no implementation left and must not be copied, refined or
// queried.
GlobalWandSelection::GlobalWandSelection(const GlobalWandSelection& other)
    : _impl(std::make_unique<GlobalWandSelectionImpl>(*other._impl)) {}

GlobalWandSelection::GlobalWandSelection(GlobalWandSelection&& other) noexcept = default;

// Defaulted here, where the implementation is a complete type, as std::unique_ptr needs to delete
// it.
GlobalWandSelection::~GlobalWandSelection() = default;

GlobalWandSelection GlobalWandSelection::Refine(float tolerance,
                                                std::shared_ptr<IProgress> progress,
                                                CancellationToken token) const {
    return _impl->Refine(tolerance, std::move(progress), std::move(token));
}

cv::Mat GlobalWandSelection::Matrix() const {
    return _impl->_mask;
}

float GlobalWandSelection::Tolerance() const {
    return _impl->_tolerance;
}

} // namespace KRVV::Selection
