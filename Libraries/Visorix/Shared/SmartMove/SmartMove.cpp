#include "Libraries/Visorix/Shared/SmartMove/SmartMove.h"

#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/Assertion.h"

#include <cmath>
#include <limits>

namespace KRVV::Common::SmartMove {
namespace {
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

double BoxArea(const cv::Rect& box) { return double(box.width) * double(box.height); }
} // namespace

bool AcceptComponentSize(const ImageComponent<uchar>& component, double imageArea,
                         double pruneSmall, double pruneLarge, double minimumArea,
                         double minimumLength) {
    if (component.ElementCount() <= 1)
        return false;
    const cv::Rect box = component.BoundingBox();
    const double area = BoxArea(box);
    if (!(area > pruneSmall / 100.0 * imageArea - kEpsilon))
        return false;
    if (!(area < (1.0 - pruneLarge / 100.0) * imageArea + kEpsilon))
        return false;
    if (!(area >= minimumArea))
        return false;
    return box.height > minimumLength && box.width > minimumLength;
}

bool IsContainedInIgnoredRect(const ImageComponent<uchar>& component,
                              const std::list<cv::Rect>& rects) {
    const cv::Rect box = component.BoundingBox();
    for (const cv::Rect& rect : rects) {
        const double overlap = BoxArea(rect & box);
        if (overlap >= 1.0 && BoxArea(box) - overlap <= kEpsilon)
            return true;
    }
    return false;
}

bool IsOverlapingAndWithinDistance(double maximumDistance, double maximumArea,
                                   const ImageComponent<uchar>& a, const ImageComponent<uchar>& b) {
    const cv::Rect ra = a.BoundingBox(), rb = b.BoundingBox();
    if (BoxArea(ra) > maximumArea || BoxArea(rb) > maximumArea)
        return false;
    if (BoxArea(ra & rb) <= 0.0)
        return false;
    const double ax = (2 * ra.x + ra.width) / 2, ay = (2 * ra.y + ra.height) / 2;
    const double bx = (2 * rb.x + rb.width) / 2, by = (2 * rb.y + rb.height) / 2;
    return std::hypot(ax - bx, ay - by) < maximumDistance + kEpsilon;
}

void CombineComponentsByDistance(cv::Size imageSize, int passes, double percent,
                                 ComponentList& components,
                                 const std::shared_ptr<IProgress>& progress) {
    KRVV_ASSERT(percent >= 0.0 && percent <= 100.0, "percent >= 0 && percent <= 100");
    if (components.empty())
        return;
    const double maximumDistance = percent / 100.0 * double((imageSize.width + imageSize.height) / 2);
    const double maximumArea = double(imageSize.width) * double(imageSize.height) * 0.05;
    const float perPass = 100.0f / float(passes);
    float reported = 0.0f;
    for (int pass = 0; pass < passes; ++pass) {
        // A from the last to the first; B from just before A to the first.
        for (auto a = components.end(); a != components.begin();) {
            --a;
            for (auto b = a; b != components.begin();) {
                --b;
                if (IsOverlapingAndWithinDistance(maximumDistance, maximumArea, *a, *b)) {
                    a->SpliceElementsFromComponent(*b);
                    b = components.erase(b);
                }
            }
        }
        progress->OnProgress(progress->CurrentStep(), 1, reported);
        reported = Algorithms::KRVV_CLAMP(reported + perPass, 0.0f, 100.0f);
    }
}

void SortComponentsByAreaIncreasing(ComponentList& components) {
    components.sort([](const ImageComponent<uchar>& l, const ImageComponent<uchar>& r) {
        return BoxArea(l.BoundingBox()) < BoxArea(r.BoundingBox());
    });
}

ComponentList GetSmartMoveComponents(const cv::Mat& image, const AssociationFunction& association,
                                     SmartMoveParams params) {
    const std::shared_ptr<IProgress> progress = params.progress;
    progress->OnStart();
    auto nested = std::make_shared<NestedProgress>(progress, 1, 3, std::vector<unsigned>{92, 6, 2});
    const double imageArea = double(image.rows) * double(image.cols);
    const std::list<cv::Rect> ignored = params.GetIgnoreRects();
    auto accept = [&](const ImageComponent<uchar>& component) {
        return AcceptComponentSize(component, imageArea, params.PruneSmallComponentsThreshold(),
                                   params.PruneLargeComponentsThreshold(),
                                   params.PixelPruningMinimumAreaSize(),
                                   params.PixelPruningMinimumLengthSize()) &&
               !IsContainedInIgnoredRect(component, ignored);
    };
    // A box at least this large fails the size filter, so labelling need not keep it.
    const double rejected = (1.0 - params.PruneLargeComponentsThreshold() / 100.0) * imageArea + kEpsilon;
    ComponentList components = ImageUtilities::ConnectedComponents(
        image, {}, true, true, association, accept, nested, params.token, rejected);
    if (params.token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return components;
    }
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->IncrementStep();
    if (params.CombineUsingDistances())
        CombineComponentsByDistance(cv::Size(image.cols, image.rows), params.DistanceCombinePasses(),
                                    params.DistanceCombinePercent(), components, nested);
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->IncrementStep();
    SortComponentsByAreaIncreasing(components);
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->OnFinish(FinishState::Finished);
    progress->OnFinish(FinishState::Finished);
    return components;
}

} // namespace KRVV::Common::SmartMove
