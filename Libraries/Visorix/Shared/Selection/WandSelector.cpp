/*
 * Selects the connected area of similar colour around a clicked pixel and can grow it later
 * without starting over. Select grows a component from the point and turns it into a mask. Refine
 * with a larger tolerance continues from the component's termination points, confined to the
 * pixels outside the mask, and joins the gain to it. The component and the mask therefore have to
 * be stored together with the tolerance they were made for.
 */
#include "Libraries/Visorix/Shared/Selection/WandSelector.h"

#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/core.hpp>

namespace KRVV::Selection {

using Common::AssociationFunctionFactory;
using Common::CancellationToken;
using Common::FinishState;
using Common::ImageComponent;
using Common::ImageUtilities;
using Common::IProgress;
using Common::NoProgress;
using Common::PointStack;

// The state behind a selection. An empty mask marks a cancelled one; its component may be
// incomplete and is not grown further.
class WandSelectionImpl {
public:
    WandSelectionImpl(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                      const ImageComponent<uchar>& component)
        : _image(image), _origin(origin), _mask(mask), _tolerance(tolerance),
          _component(component) {}
    WandSelectionImpl(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                      ImageComponent<uchar>&& component)
        : _image(image), _origin(origin), _mask(mask), _tolerance(tolerance),
          _component(std::move(component)) {}

    WandSelection Refine(float newTolerance, std::shared_ptr<IProgress> progress,
                         CancellationToken token) const;

    cv::Mat _image;
    cv::Point _origin;
    cv::Mat _mask;
    float _tolerance;
    ImageComponent<uchar> _component;
};

WandSelection WandSelector::Select(cv::Mat image, cv::Point point, float tolerance,
                                   std::shared_ptr<IProgress> progress, CancellationToken token) {
    progress->OnStart();
    progress->OnProgress(1, 1, -1.0f);
    // The reference colour is the clicked pixel's for the whole growth.
    const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(tolerance);
    ImageComponent<uchar> component = ImageUtilities::ConnectedComponentFromOrigin(
        image, point, predicate, PointStack(), std::make_shared<NoProgress>(), token);
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return WandSelection(image, point, cv::Mat(), tolerance, std::move(component));
    }
    // Must be made before the component is moved into the selection below.
    cv::Mat mask = ImageUtilities::ToMask(component);
    progress->OnFinish(FinishState::Finished);
    return WandSelection(image, point, mask, tolerance, std::move(component));
}

WandSelection WandSelectionImpl::Refine(float newTolerance, std::shared_ptr<IProgress> progress,
                                        CancellationToken token) const {
    // Not larger (or not a number), or nothing to grow from after a cancellation: afresh.
    if (!(newTolerance > _tolerance) || _mask.empty()) {
        WandSelector selector;
        return selector.Select(_image, _origin, newTolerance, progress, token);
    }
    progress->OnStart();
    progress->OnProgress(1, 1, -1.0f);
    const auto predicate = AssociationFunctionFactory::MemoisedDeltaE2000(newTolerance);
    cv::Mat allowed;
    // The mask holds 0 or 255, so inverting it gives 255 just where growth is still allowed.
    cv::bitwise_not(_mask, allowed);
    // Starts from where the stored component stopped, so the selected area is not walked again.
    // The token is not passed on: a cancellation during the growth takes effect only at the check
    // that follows.
    ImageComponent<uchar> added = ImageUtilities::ConnectedComponentFromOrigin(
        _image, allowed, _origin, predicate, _component.TerminationPoints(),
        std::make_shared<NoProgress>(), CancellationToken::None());
    if (token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        // Both the old mask and the gain are left out, so a further Refine selects from the origin
        // again. This selection keeps its own mask.
        return WandSelection(_image, _origin, cv::Mat(), newTolerance, std::move(added));
    }
    cv::Mat combined;
    // The gain lies outside the old mask, so the exclusive or acts as a union: 255 with 0 gives
    // 255. A pixel in both would be switched off, which is why the growth must be kept to
    // `allowed`. A new matrix takes the result, as `_mask` is shared with this selection.
    cv::bitwise_xor(ImageUtilities::ToMask(added), _mask, combined);
    progress->OnFinish(FinishState::Finished);
    // The new selection's component is the growth of this call, while its mask covers the whole
    // area; use the mask for the full selection.
    return WandSelection(_image, _origin, combined, newTolerance, std::move(added));
}

WandSelection::WandSelection(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                             const ImageComponent<uchar>& component)
    : _impl(std::make_unique<WandSelectionImpl>(image, origin, mask, tolerance, component)) {}

WandSelection::WandSelection(cv::Mat image, cv::Point origin, cv::Mat mask, float tolerance,
                             ImageComponent<uchar>&& component)
    : _impl(std::make_unique<WandSelectionImpl>(image, origin, mask, tolerance,
                                                std::move(component))) {}

// Copies the component, while image and mask go on sharing their pixels. The source must still
// have its implementation, which a move takes away.
WandSelection::WandSelection(const WandSelection& other)
    : _impl(std::make_unique<WandSelectionImpl>(*other._impl)) {}

WandSelection::WandSelection(WandSelection&& other) noexcept = default;

// Defaulted where the implementation type is complete, since the header only declares it.
WandSelection::~WandSelection() = default;

WandSelection WandSelection::Refine(float tolerance, std::shared_ptr<IProgress> progress,
                                    CancellationToken token) const {
    return _impl->Refine(tolerance, std::move(progress), std::move(token));
}

cv::Mat WandSelection::Matrix() const {
    return _impl->_mask;
}

float WandSelection::Tolerance() const {
    return _impl->_tolerance;
}

const ImageComponent<uchar>& WandSelection::Component() const {
    return _impl->_component;
}

} // namespace KRVV::Selection
