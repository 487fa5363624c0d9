#include "Libraries/Visorix/Shared/SmartMove/SmartMove.h"

#include "Libraries/Visorix/Shared/Common/Algorithms.h"
#include "Libraries/Visorix/Shared/Common/Assertion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace KRVV::Common::SmartMove {
namespace {
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

double BoxArea(const cv::Rect& box) {
    return double(box.width) * double(box.height);
}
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

namespace {
// The centre the pair test measures from (whole pixels, as it computes them).
cv::Point BoxCentre(const cv::Rect& box) {
    return {(2 * box.x + box.width) / 2, (2 * box.y + box.height) / 2};
}

// One pass of the merge. The components are visited as the all-pairs walk did: A from the
// last to the first, and for each A the Bs before it from the nearest down, A growing by each
// B it takes in. Two components merge only when their centres lie closer than the distance,
// so the Bs are looked up in a grid of cells of the distance's size over their centres (the
// cells around A's) instead of being tested one by one. A B's box does not change until it
// is an A itself, after which it is never a B again in this pass, so the grid made at the
// start of the pass stays true.
void MergePass(ComponentList& components, double maximumDistance, double maximumArea) {
    std::vector<ComponentList::iterator> order;
    order.reserve(components.size());
    for (auto it = components.begin(); it != components.end(); ++it)
        order.push_back(it);
    const int count = int(order.size());
    // Centres are whole pixels: a distance below `reach` is at most floor(reach) per axis.
    const double reach = maximumDistance + kEpsilon;
    const double side = std::floor(reach) + 1.0;
    const int cell = int(std::min(side, double(1 << 30)));
    auto cellOf = [cell](int v) { return v >= 0 ? v / cell : -((-v + cell - 1) / cell); };
    auto key = [](int cx, int cy) {
        return (std::uint64_t(std::uint32_t(cx)) << 32) | std::uint32_t(cy);
    };
    std::unordered_map<std::uint64_t, std::vector<int>> grid;
    std::vector<char> alive(std::size_t(count), 1);
    for (int i = 0; i < count; ++i) {
        const cv::Rect box = order[std::size_t(i)]->BoundingBox();
        // Too large to merge at all: never a B.
        if (BoxArea(box) > maximumArea)
            continue;
        const cv::Point c = BoxCentre(box);
        grid[key(cellOf(c.x), cellOf(c.y))].push_back(i);
    }
    for (int a = count - 1; a >= 0; --a) {
        if (!alive[std::size_t(a)])
            continue;
        ImageComponent<uchar>& grown = *order[std::size_t(a)];
        int below = a;
        for (;;) {
            const cv::Rect box = grown.BoundingBox();
            if (BoxArea(box) > maximumArea)
                break;
            const cv::Point c = BoxCentre(box);
            const int cx = cellOf(c.x), cy = cellOf(c.y);
            int nearest = -1;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const auto found = grid.find(key(cx + dx, cy + dy));
                    if (found == grid.end())
                        continue;
                    for (const int b : found->second)
                        if (b < below && b > nearest && alive[std::size_t(b)] &&
                            IsOverlapingAndWithinDistance(maximumDistance, maximumArea, grown,
                                                          *order[std::size_t(b)]))
                            nearest = b;
                }
            if (nearest < 0)
                break;
            grown.SpliceElementsFromComponent(*order[std::size_t(nearest)]);
            components.erase(order[std::size_t(nearest)]);
            alive[std::size_t(nearest)] = 0;
            below = nearest;
        }
    }
}
} // namespace

void CombineComponentsByDistance(cv::Size imageSize, int passes, double percent,
                                 ComponentList& components,
                                 const std::shared_ptr<IProgress>& progress) {
    KRVV_ASSERT(percent >= 0.0 && percent <= 100.0, "percent >= 0 && percent <= 100");
    if (components.empty())
        return;
    const double maximumDistance =
        percent / 100.0 * double((imageSize.width + imageSize.height) / 2);
    const double maximumArea = double(imageSize.width) * double(imageSize.height) * 0.05;
    const float perPass = 100.0f / float(passes);
    float reported = 0.0f;
    for (int pass = 0; pass < passes; ++pass) {
        MergePass(components, maximumDistance, maximumArea);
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
    const double rejected =
        (1.0 - params.PruneLargeComponentsThreshold() / 100.0) * imageArea + kEpsilon;
    ComponentList components = ImageUtilities::ConnectedComponents(
        image, {}, true, true, association, accept, nested, params.token, rejected);
    if (params.token.Cancelled()) {
        progress->OnFinish(FinishState::Cancelled);
        return components;
    }
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->IncrementStep();
    if (params.CombineUsingDistances())
        CombineComponentsByDistance(cv::Size(image.cols, image.rows),
                                    params.DistanceCombinePasses(), params.DistanceCombinePercent(),
                                    components, nested);
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->IncrementStep();
    SortComponentsByAreaIncreasing(components);
    nested->OnProgress(nested->CurrentStep(), 3, 100.0f);
    nested->OnFinish(FinishState::Finished);
    progress->OnFinish(FinishState::Finished);
    return components;
}

} // namespace KRVV::Common::SmartMove
