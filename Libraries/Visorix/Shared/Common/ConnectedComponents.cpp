/*
 * Splits an image into connected regions by growing each one from a seed pixel over a depth-first
 * work stack. The public overloads report the start and choose how the association predicate is
 * called; the template then scans the rows from the top and seeds a growth at each pixel that is
 * neither visited nor of a skipped colour. Elements and bounding box build up as pixels are
 * popped. A finished growth must pass the area limit and then the caller's filter before it joins
 * the result.
 */
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

namespace KRVV::Common {
namespace {

// Equality covers all four channels of the scalar, so a value to skip must also match in the
// channels the image lacks.
bool Skipped(const std::list<cv::Scalar_<uchar>>& values, const cv::Scalar_<uchar>& colour) {
    return std::any_of(values.begin(), values.end(),
                       [&](const cv::Scalar_<uchar>& v) { return v == colour; });
}

// Components come out in the scan order of their seeds. `progress` is used without a test and must
// not be null.
template <typename Predicate>
std::list<ImageComponent<uchar>>
Label(const cv::Mat& image, const std::list<cv::Scalar_<uchar>>& valuesToSkip, bool eightConnected,
      bool compareWithSeed, const Predicate& association,
      const ImageUtilities::ComponentFilter& accept, const std::shared_ptr<IProgress>& progress,
      const CancellationToken& token, double rejectedBoxArea) {
    const int rows = image.rows, cols = image.cols;
    PixelProgressReporter reporter(rows * cols, 200, progress, progress->CurrentStep(), 1);
    std::list<ImageComponent<uchar>> result;
    if (rows <= 0 || cols <= 0) {
        progress->OnFinish(FinishState::Finished);
        return result;
    }
    const int channels = image.channels();
    if (channels < 1 || channels > 4)
        throw std::invalid_argument("'image' has an unsupported number of channels.");

    const cv::Size size(cols, rows);
    // One byte per pixel, row by row: with 5 columns, x = 2 and y = 1 give index 7. Pixels of a
    // skipped colour are never marked, so their colour is tested again whenever they are met.
    std::vector<uchar> visited(std::size_t(rows) * std::size_t(cols), 0);
    auto seen = [&](int x, int y) -> uchar& { return visited[std::size_t(y) * cols + x]; };
    const bool skipping = !valuesToSkip.empty();
    std::vector<cv::Point> work;
    int counter = 0;

    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            if (seen(x, y))
                continue;
            const cv::Scalar_<uchar> seedColour =
                ImageUtilities::UncheckedValue(image, channels, x, y);
            if (skipping && Skipped(valuesToSkip, seedColour))
                continue;
            ImageComponent<uchar>::ElementList elements;
            auto terminations = std::make_shared<PointStack>();
            work.clear();
            work.push_back({x, y});
            int minX = x, maxX = x, minY = y, maxY = y;
            bool rejected = false;
            while (!work.empty()) {
                const cv::Point p = work.back();
                work.pop_back();
                // Only the seed still needs this mark. The others were marked when pushed, which
                // keeps two neighbours from stacking the same pixel twice.
                seen(p.x, p.y) = 1;
                const cv::Scalar_<uchar> colour =
                    ImageUtilities::UncheckedValue(image, channels, p.x, p.y);
                if (!rejected) {
                    elements.emplace_back(p, colour);
                    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
                    // The product is taken in double because it could overflow an int. A limit of
                    // 100 rejects a 10 by 10 box but not one of 9 by 11.
                    if (double(maxX - minX + 1) * double(maxY - minY + 1) >= rejectedBoxArea) {
                        // The growth goes on without storing anything, so that the whole region is
                        // marked visited; stopping here would let its remaining pixels seed
                        // smaller components.
                        rejected = true;
                        elements.clear();
                        *terminations = PointStack();
                    }
                }
                // Take grey values 10, 14, 18 in a row and a predicate that accepts differences up
                // to 5: compared pixel to pixel all three join, but against the seed 10 the 18 is
                // refused.
                const cv::Scalar_<uchar>& reference = compareWithSeed ? seedColour : colour;
                for (int qy = p.y - 1; qy <= p.y + 1; ++qy) {
                    if (qy < 0 || qy >= rows)
                        continue;
                    for (int qx = p.x - 1; qx <= p.x + 1; ++qx) {
                        if (!eightConnected && qx != p.x && qy != p.y)
                            continue;
                        if (qx < 0 || qx >= cols || (qx == p.x && qy == p.y) || seen(qx, qy))
                            continue;
                        const cv::Scalar_<uchar> candidate =
                            ImageUtilities::UncheckedValue(image, channels, qx, qy);
                        if (skipping && Skipped(valuesToSkip, candidate))
                            continue;
                        if (association(reference, candidate)) {
                            work.push_back({qx, qy});
                            seen(qx, qy) = 1;
                            if (token.Cancelled()) {
                                // Components already found are dropped too, so the finish state is
                                // what tells a cancel from an image without components.
                                progress->OnFinish(FinishState::Cancelled);
                                return {};
                            }
                            reporter.PixelProcessed();
                        } else if (!rejected) {
                            // A refused pixel stays unvisited: it is pushed again for each further
                            // pixel that refuses it, and it may still join through another
                            // reference or seed a component of its own.
                            terminations->push({qx, qy});
                        }
                    }
                }
            }
            if (rejected)
                continue;
            // The filter sees the id the component would get. The counter moves only when a
            // component is kept, so the ids in the result run 0, 1, 2 without gaps.
            ImageComponent<uchar> component(counter, size, std::move(elements), terminations);
            if (accept && !accept(component))
                continue;
            result.push_back(std::move(component));
            ++counter;
        }
    }
    progress->OnFinish(FinishState::Finished);
    return result;
}

} // namespace

// No finite box area reaches infinity, so this overload rejects nothing by size.
std::list<ImageComponent<uchar>> ImageUtilities::ConnectedComponents(
    cv::Mat image, const std::list<cv::Scalar_<uchar>>& valuesToSkip, bool eightConnected,
    bool compareWithSeed, const AssociationFunction& association, const ComponentFilter& accept,
    std::shared_ptr<IProgress> progress, CancellationToken token) {
    return ConnectedComponents(image, valuesToSkip, eightConnected, compareWithSeed, association,
                               accept, std::move(progress), std::move(token),
                               std::numeric_limits<double>::infinity());
}

std::list<ImageComponent<uchar>> ImageUtilities::ConnectedComponents(
    cv::Mat image, const std::list<cv::Scalar_<uchar>>& valuesToSkip, bool eightConnected,
    bool compareWithSeed, const AssociationFunction& association, const ComponentFilter& accept,
    std::shared_ptr<IProgress> progress, CancellationToken token, double rejectedBoxArea) {
    progress->OnStart();
    // The memoised predicate, the usual one here, is called without std::function.
    if (const auto* memoised = association.target<MemoisedDeltaE2000Predicate>())
        return Label(image, valuesToSkip, eightConnected, compareWithSeed, *memoised, accept,
                     progress, token, rejectedBoxArea);
    return Label(image, valuesToSkip, eightConnected, compareWithSeed, association, accept,
                 progress, token, rejectedBoxArea);
}

} // namespace KRVV::Common
