#pragma once

#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ColorSpace.h"
#include "Libraries/Visorix/Shared/Common/ImageComponent.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"

#include <opencv2/core.hpp>

#include <concepts>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>

namespace KRVV::Common {

// Helpers shared by the vision algorithms: masks (8-bit single channel, nonzero selected),
// pixel access, colour spaces and seeded region growing.
class ImageUtilities {
public:
    static bool MatsEqual(cv::Mat lhs, cv::Mat rhs);
    // The outline of a gray image: blurred with an odd kernel (1 leaves it), then Canny
    // with Otsu's threshold.
    static cv::Mat Edges(cv::Mat grayImage, unsigned int blurKernelSize);
    static float CalculateColorDeviation(const cv::Mat* image);
    static float CalculateAvgMean(const cv::Mat* image);
    // Every pixel not 4-connected to the border through unselected pixels becomes selected.
    static cv::Mat FillSelectionMaskHoles(const cv::Mat& mask);
    // The same over the whole matrix, however few pixels are selected.
    static cv::Mat FillSelectionMaskHolesOfWhole(const cv::Mat& mask);
    static cv::Mat InflateMat(const cv::Mat& mask, int border);
    static cv::Mat DeflateMat(const cv::Mat& mask, int border);
    // Grown by a square of 2n + 1; n < 1 gives the mask itself, sharing its pixels.
    static cv::Mat ExpandSelectionMat(const cv::Mat& mask, int pixels);
    static bool CheckPointSelected(const cv::Mat& mask, int row, int column);
    static cv::Mat ChangeColorSpace(cv::Mat image, ColorSpace from, ColorSpace to);
    static bool PointWithinMat(const cv::Mat& matrix, cv::Point point);
    static cv::Mat CombineMasks(const std::list<cv::Mat>& masks);

    // 255 at every element of the component, 0 elsewhere, at the component's source size.
    template <typename T> static cv::Mat ToMask(const ImageComponent<T>& component) {
        const cv::Size size = component.SourceImageSize();
        cv::Mat mask = cv::Mat::zeros(size.height, size.width, CV_8UC1);
        for (const auto& element : component) {
            const cv::Point p = element.Position();
            mask.at<uchar>(p.y, p.x) = 255;
        }
        return mask;
    }
    // The mask a region (a text block) already holds, sharing its pixels.
    template <typename Region>
    requires requires(const Region& region) {
        { region.Mask() } -> std::convertible_to<cv::Mat>;
    }
    static cv::Mat ToMask(Region region) { return region.Mask(); }
    static cv::Mat ToFilledMask(const ImageComponent<uchar>& component);

    static MatElement<uchar> ElementFromMat(const cv::Mat& image, cv::Point position);
    // The pixel's value as ElementFromMat reads it, for loops that have made its checks
    // (1 to 4 channels, position inside) once for the whole image. The channels are gathered
    // in one word, not stored byte by byte: a value written in single bytes and read back
    // whole stalls the processor's store forwarding on every pixel.
    static cv::Scalar_<uchar> UncheckedValue(const cv::Mat& image, int channels, int x, int y) {
        const uchar* p = image.ptr<uchar>(y) + std::size_t(x) * std::size_t(channels);
        std::uint32_t word = p[0];
        if (channels > 1)
            word |= std::uint32_t(p[1]) << 8;
        if (channels > 2)
            word |= std::uint32_t(p[2]) << 16;
        if (channels > 3)
            word |= std::uint32_t(p[3]) << 24;
        cv::Scalar_<uchar> value;
        static_assert(sizeof(value) == sizeof(word));
        std::memcpy(value.val, &word, sizeof(word));
        return value;
    }
    static void SetMatElement(cv::Mat& image, const MatElement<uchar>& element);

    // Grows one 4-connected region of colours the predicate associates with the origin's.
    // Pending points, when given, are where the growth starts (the origin then only gives
    // the reference colour); the component carries the pixels tested and rejected, from
    // which a later growth can resume.
    static ImageComponent<uchar>
    ConnectedComponentFromOrigin(const cv::Mat& image, cv::Point origin,
                                 const AssociationFunction& predicate, PointStack pendingPoints,
                                 std::shared_ptr<IProgress> progress, CancellationToken token);
    static ImageComponent<uchar>
    ConnectedComponentFromOrigin(const cv::Mat& image, const cv::Mat& mask, cv::Point origin,
                                 const AssociationFunction& predicate, PointStack pendingPoints,
                                 std::shared_ptr<IProgress> progress, CancellationToken token);

    using ComponentFilter = std::function<bool(const ImageComponent<uchar>&)>;
    // Divides the whole image into components of associated colours, seeds taken in raster
    // order; the filter (none: keep all) decides on each finished component. Cancelled: an
    // empty list.
    static std::list<ImageComponent<uchar>>
    ConnectedComponents(cv::Mat image, const std::list<cv::Scalar_<uchar>>& valuesToSkip,
                        bool eightConnected, bool compareWithSeed,
                        const AssociationFunction& association, const ComponentFilter& accept,
                        std::shared_ptr<IProgress> progress, CancellationToken token);
    // The same, for a filter that rejects every component whose bounding box reaches the
    // given area: such a component (the background, usually) is still grown, so that its
    // pixels seed nothing, but its elements are not kept.
    static std::list<ImageComponent<uchar>> ConnectedComponents(
        cv::Mat image, const std::list<cv::Scalar_<uchar>>& valuesToSkip, bool eightConnected,
        bool compareWithSeed, const AssociationFunction& association, const ComponentFilter& accept,
        std::shared_ptr<IProgress> progress, CancellationToken token, double rejectedBoxArea);
};

// Equal when they cover the same positions of images of the same size; ids, colours, order
// and termination points do not count.
template <typename T> bool operator==(const ImageComponent<T>& a, const ImageComponent<T>& b) {
    return ImageUtilities::MatsEqual(ImageUtilities::ToMask(a), ImageUtilities::ToMask(b));
}

} // namespace KRVV::Common
