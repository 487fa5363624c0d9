#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"

#include <opencv2/imgproc.hpp>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace KRVV::Common {

namespace {

bool IsEmpty(const cv::Mat& m) {
    return m.empty() || m.rows == 0 || m.cols == 0;
}

int ConversionToBGR(ColorSpace space) {
    switch (space) {
    case ColorSpace::BGRA:
        return cv::COLOR_BGRA2BGR;
    case ColorSpace::Gray:
        return cv::COLOR_GRAY2BGR;
    case ColorSpace::HSV:
        return cv::COLOR_HSV2BGR;
    case ColorSpace::RGB:
        return cv::COLOR_RGB2BGR;
    case ColorSpace::RGBA:
        return cv::COLOR_RGBA2BGR;
    case ColorSpace::Lab:
        return cv::COLOR_Lab2BGR;
    case ColorSpace::BGR:
        break;
    }
    return -1;
}

int ConversionFromBGR(ColorSpace space) {
    switch (space) {
    case ColorSpace::BGRA:
        return cv::COLOR_BGR2BGRA;
    case ColorSpace::Gray:
        return cv::COLOR_BGR2GRAY;
    case ColorSpace::HSV:
        return cv::COLOR_BGR2HSV;
    case ColorSpace::RGB:
        return cv::COLOR_BGR2RGB;
    case ColorSpace::RGBA:
        return cv::COLOR_BGR2RGBA;
    case ColorSpace::Lab:
        return cv::COLOR_BGR2Lab;
    case ColorSpace::BGR:
        break;
    }
    return -1;
}

// What a growth needs only while it runs, kept per thread from one growth to the next so that
// a growth over a large picture neither allocates nor faults in fresh pages each time: a
// stamp per pixel (the pixel is queued or tested in this growth when it holds this growth's
// stamp, so the stamps are cleared only once in 255 growths) and the stack of points to visit.
// A run of accepted pixels on one row, from `left` to `right`.
struct Span {
    int left, right, y;
};

class GrowthScratch {
public:
    static GrowthScratch& ForThisThread() {
        thread_local GrowthScratch scratch;
        return scratch;
    }

    // The stamps for an image of `rows` x `cols`, and the stamp of the growth that begins.
    uchar* Begin(int rows, int cols, uchar& stamp) {
        const std::size_t pixels = std::size_t(rows) * std::size_t(cols);
        if (_stamps.size() < pixels) {
            _stamps.assign(pixels, 0);
            _stamp = 0;
        }
        if (++_stamp == 0) {
            std::fill(_stamps.begin(), _stamps.end(), uchar(0));
            _stamp = 1;
        }
        stamp = _stamp;
        return _stamps.data();
    }
    // The stack of runs, lent to the growth for its run.
    std::vector<Span> TakeSpans() {
        std::vector<Span> spans;
        spans.swap(_spans);
        spans.clear();
        return spans;
    }
    void ReturnSpans(std::vector<Span>&& spans) { _spans.swap(spans); }

private:
    std::vector<uchar> _stamps;
    uchar _stamp = 0;
    std::vector<Span> _spans;
};

enum class ChannelStatistic { Mean, Deviation };

// Over all four slots, so a channel the image lacks counts as zero; zero for an image OpenCV
// cannot measure.
float AverageOverChannels(const cv::Mat* image, ChannelStatistic statistic) {
    try {
        cv::Scalar mean, deviation;
        cv::meanStdDev(*image, mean, deviation);
        const cv::Scalar& s = statistic == ChannelStatistic::Mean ? mean : deviation;
        return float((s[0] + s[1] + s[2] + s[3]) / 4.0);
    } catch (const cv::Exception&) {
        return 0.0f;
    }
}

// What reading or writing one element needs of the image and the position.
void CheckElementAccess(const cv::Mat& image, cv::Point position) {
    if (IsEmpty(image))
        throw std::invalid_argument("'image' is empty.");
    if (!ImageUtilities::PointWithinMat(image, position))
        throw std::invalid_argument("'position' is out of bounds.");
    const int channels = image.channels();
    if (channels < 1 || channels > 4)
        throw std::invalid_argument("'image' has an unsupported number of channels.");
}

// The growth of ConnectedComponentFromOrigin after its argument checks. A pixel may be
// tested when the mask (if any) allows it and it has not been tested yet: the working mask of
// the description, kept as the caller's mask plus the growth's stamps so that nothing is
// copied. The growth goes by runs along rows: a run of accepted pixels is widened while the
// pixels beside it join, then every pixel above and below it is tested, and each run of those
// that join is grown the same way. Every pixel next to an accepted one is tested once, so the
// pixels and the rejected ones found are those of a growth pixel by pixel, read row by row.
template <typename Predicate>
ImageComponent<uchar> Grow(const cv::Mat& image, const cv::Mat* mask, cv::Point origin,
                           const Predicate& predicate, PointStack pending,
                           const std::shared_ptr<IProgress>& progress,
                           const CancellationToken& token) {
    const MatElement<uchar> originElement = ImageUtilities::ElementFromMat(image, origin);
    const cv::Scalar_<uchar> reference = originElement.Value();
    const int rows = image.rows, cols = image.cols, channels = image.channels();
    const cv::Size size(cols, rows);

    // The thread's scratch is reached once: held in locals, the loop never asks for the
    // thread's storage again.
    GrowthScratch& scratch = GrowthScratch::ForThisThread();
    uchar stamp = 0;
    uchar* const stamps = scratch.Begin(rows, cols, stamp);
    const std::size_t stride = std::size_t(cols);
    auto open = [&](int x, int y) {
        return stamps[std::size_t(y) * stride + std::size_t(x)] != stamp &&
               (!mask || mask->ptr<uchar>(y)[x] != 0);
    };

    // Room for every pixel the growth may reach, so the elements are never moved as they
    // grow; pages nothing is written to cost no memory, and a result much smaller than the
    // room is moved into an array of its own size at the end.
    ImageComponent<uchar>::ElementList elements;
    elements.reserve(mask ? std::size_t(cv::countNonZero(*mask)) : std::size_t(rows) * stride);
    auto terminations = std::make_shared<PointStack>();
    // Tests an open pixel once: an element when it joins, a termination when not.
    auto joins = [&](int x, int y) {
        stamps[std::size_t(y) * stride + std::size_t(x)] = stamp;
        const cv::Scalar_<uchar> colour = ImageUtilities::UncheckedValue(image, channels, x, y);
        if (!predicate(reference, colour)) {
            terminations->push({x, y});
            return false;
        }
        elements.emplace_back(cv::Point(x, y), colour);
        return true;
    };

    std::vector<Span> spans = scratch.TakeSpans();
    // Where the growth starts: the origin, or the caller's points, which are tested against
    // the image like every other; the top of the caller's stack first.
    if (pending.empty())
        pending.push(origin);
    for (; !pending.empty(); pending.pop()) {
        const cv::Point p = pending.top();
        if (p.x < 0 || p.y < 0 || p.x >= cols || p.y >= rows || !open(p.x, p.y))
            continue;
        if (joins(p.x, p.y))
            spans.push_back({p.x, p.x, p.y});
    }
    while (!spans.empty()) {
        const Span span = spans.back();
        spans.pop_back();
        int left = span.left, right = span.right;
        while (left > 0 && open(left - 1, span.y) && joins(left - 1, span.y))
            --left;
        while (right + 1 < cols && open(right + 1, span.y) && joins(right + 1, span.y))
            ++right;
        for (const int y : {span.y - 1, span.y + 1}) {
            if (y < 0 || y >= rows)
                continue;
            int start = -1;
            for (int x = left; x <= right; ++x) {
                if (open(x, y) && joins(x, y)) {
                    if (start < 0)
                        start = x;
                } else if (start >= 0) {
                    spans.push_back({start, x - 1, y});
                    start = -1;
                }
            }
            if (start >= 0)
                spans.push_back({start, right, y});
        }
        if (token.Cancelled()) {
            scratch.ReturnSpans(std::move(spans));
            progress->OnFinish(FinishState::Cancelled);
            ImageComponent<uchar>::ElementList originOnly;
            originOnly.push_back(originElement);
            return ImageComponent<uchar>(-1, size, std::move(originOnly), terminations);
        }
    }
    scratch.ReturnSpans(std::move(spans));
    if (elements.size() < elements.capacity() / 2)
        elements.shrink_to_fit();
    progress->OnFinish(FinishState::Finished);
    return ImageComponent<uchar>(0, size, std::move(elements), terminations);
}

// The memoised colour predicate, met on most growths, is called without std::function.
ImageComponent<uchar> GrowWith(const cv::Mat& image, const cv::Mat* mask, cv::Point origin,
                               const AssociationFunction& predicate, PointStack pending,
                               const std::shared_ptr<IProgress>& progress,
                               const CancellationToken& token) {
    if (const auto* memoised = predicate.target<MemoisedDeltaE2000Predicate>())
        return Grow(image, mask, origin, *memoised, std::move(pending), progress, token);
    return Grow(image, mask, origin, predicate, std::move(pending), progress, token);
}

void CheckGrowthArguments(const cv::Mat& image, cv::Point origin,
                          const std::shared_ptr<IProgress>& progress) {
    progress->OnStart();
    progress->OnProgress(progress->CurrentStep(), 1, -1.0f);
    if (IsEmpty(image)) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'inputImage' is empty.");
    }
    if (!ImageUtilities::PointWithinMat(image, origin)) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument("'origin' is out of bounds.");
    }
}

} // namespace

bool ImageUtilities::MatsEqual(cv::Mat lhs, cv::Mat rhs) {
    if (IsEmpty(lhs) && IsEmpty(rhs))
        return true;
    if (lhs.rows != rhs.rows || lhs.cols != rhs.cols || lhs.channels() != rhs.channels())
        return false;
    std::vector<cv::Mat> left, right;
    cv::split(lhs, left);
    cv::split(rhs, right);
    for (std::size_t c = 0; c < left.size(); ++c) {
        cv::Mat difference;
        cv::absdiff(left[c], right[c], difference);
        if (cv::countNonZero(difference) != 0)
            return false;
    }
    return true;
}

cv::Mat ImageUtilities::Edges(cv::Mat grayImage, unsigned int blurKernelSize) {
    if (IsEmpty(grayImage))
        throw std::invalid_argument("'grayImage' is empty.");
    if (grayImage.type() != CV_8UC1)
        throw std::invalid_argument("'grayImage' must be an 8 bit single channel image.");
    if (blurKernelSize % 2 == 0)
        throw std::invalid_argument("'blurKernelSize' must be an odd number.");
    cv::Mat work = grayImage.clone();
    if (blurKernelSize > 1) {
        const int k = int(blurKernelSize);
        cv::GaussianBlur(work, work, cv::Size(k, k), 0, 0);
    }
    cv::Mat ignored;
    const double t = cv::threshold(work, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat edges;
    cv::Canny(work, edges, 0.5 * t, t, 3, false);
    return edges;
}

float ImageUtilities::CalculateColorDeviation(const cv::Mat* image) {
    return AverageOverChannels(image, ChannelStatistic::Deviation);
}

float ImageUtilities::CalculateAvgMean(const cv::Mat* image) {
    return AverageOverChannels(image, ChannelStatistic::Mean);
}

cv::Mat ImageUtilities::FillSelectionMaskHoles(const cv::Mat& mask) {
    // Holes lie inside the box of the selected pixels: only that part is filled (framed by one
    // empty pixel, as the whole would be), so a small object of a large picture costs what its
    // box costs rather than a flood over the whole picture.
    if (mask.type() == CV_8UC1 && !mask.empty()) {
        const cv::Rect box = cv::boundingRect(mask);
        cv::Mat result = cv::Mat::zeros(mask.rows, mask.cols, CV_8UC1);
        if (box.area() > 0 && box.area() < mask.rows * mask.cols)
            FillSelectionMaskHolesOfWhole(mask(box)).copyTo(result(box));
        else if (box.area() > 0)
            return FillSelectionMaskHolesOfWhole(mask);
        return result;
    }
    return FillSelectionMaskHolesOfWhole(mask);
}

cv::Mat ImageUtilities::FillSelectionMaskHolesOfWhole(const cv::Mat& mask) {
    const cv::Mat framed = InflateMat(mask, 1);
    cv::Mat outside = framed.clone();
    cv::floodFill(outside, cv::Point(0, 0), cv::Scalar(255), nullptr, cv::Scalar(0), cv::Scalar(0),
                  4);
    cv::Mat notOutside, combined;
    cv::bitwise_not(outside, notOutside);
    cv::bitwise_or(framed, notOutside, combined);
    return DeflateMat(combined, 1);
}

cv::Mat ImageUtilities::InflateMat(const cv::Mat& mask, int border) {
    cv::Mat inflated = cv::Mat::zeros(mask.rows + 2 * border, mask.cols + 2 * border, mask.type());
    mask.copyTo(inflated(cv::Rect(border, border, mask.cols, mask.rows)));
    return inflated;
}

cv::Mat ImageUtilities::DeflateMat(const cv::Mat& mask, int border) {
    if (2 * border < mask.rows && 2 * border < mask.cols)
        return mask(cv::Rect(border, border, mask.cols - 2 * border, mask.rows - 2 * border))
            .clone();
    return cv::Mat(0, 0, CV_8UC1);
}

cv::Mat ImageUtilities::ExpandSelectionMat(const cv::Mat& mask, int pixels) {
    if (pixels < 1)
        return mask;
    const cv::Mat element = cv::Mat::ones(2 * pixels + 1, 2 * pixels + 1, mask.type());
    cv::Mat grown;
    cv::dilate(mask, grown, element, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    return grown;
}

bool ImageUtilities::CheckPointSelected(const cv::Mat& mask, int row, int column) {
    return row >= 0 && row < mask.rows && column >= 0 && column < mask.cols &&
           mask.at<uchar>(row, column) != 0;
}

cv::Mat ImageUtilities::ChangeColorSpace(cv::Mat image, ColorSpace from, ColorSpace to) {
    if (IsEmpty(image))
        throw std::invalid_argument("'image' is empty.");
    if (from == to)
        return image.clone();
    cv::Mat result;
    if ((from == ColorSpace::BGRA && to == ColorSpace::RGBA) ||
        (from == ColorSpace::RGBA && to == ColorSpace::BGRA)) {
        cv::cvtColor(image, result,
                     from == ColorSpace::BGRA ? cv::COLOR_BGRA2RGBA : cv::COLOR_RGBA2BGRA);
        return result;
    }
    cv::Mat bgr;
    if (from == ColorSpace::BGR)
        bgr = image.clone();
    else
        cv::cvtColor(image, bgr, ConversionToBGR(from));
    if (to == ColorSpace::BGR)
        return bgr;
    cv::cvtColor(bgr, result, ConversionFromBGR(to));
    return result;
}

bool ImageUtilities::PointWithinMat(const cv::Mat& matrix, cv::Point point) {
    if (IsEmpty(matrix))
        return false;
    return point.x >= 0 && point.x < matrix.cols && point.y >= 0 && point.y < matrix.rows;
}

cv::Mat ImageUtilities::CombineMasks(const std::list<cv::Mat>& masks) {
    if (masks.empty())
        return cv::Mat();
    cv::Mat result = cv::Mat::zeros(masks.front().rows, masks.front().cols, CV_8UC1);
    for (const cv::Mat& mask : masks) {
        if (mask.cols != result.cols || mask.rows != result.rows)
            throw std::invalid_argument("All elements in 'masks' must be the same size.");
        if (mask.type() != CV_8UC1)
            throw std::invalid_argument("All elements in 'masks' must have data type 'CV_8UC1' "
                                        "(single channel unsigned char).");
        cv::bitwise_or(result, mask, result);
    }
    return result;
}

cv::Mat ImageUtilities::ToFilledMask(const ImageComponent<uchar>& component) {
    return FillSelectionMaskHoles(ToMask(component));
}

MatElement<uchar> ImageUtilities::ElementFromMat(const cv::Mat& image, cv::Point position) {
    CheckElementAccess(image, position);
    const int channels = image.channels();
    return MatElement<uchar>(
        position, ImageUtilities::UncheckedValue(image, channels, position.x, position.y));
}

void ImageUtilities::SetMatElement(cv::Mat& image, const MatElement<uchar>& element) {
    const cv::Point position = element.Position();
    CheckElementAccess(image, position);
    const int channels = image.channels();
    uchar* p = image.ptr<uchar>(position.y) + std::size_t(position.x) * std::size_t(channels);
    const cv::Scalar_<uchar> value = element.Value();
    for (int c = 0; c < channels; ++c)
        p[c] = value[c];
}

ImageComponent<uchar> ImageUtilities::ConnectedComponentFromOrigin(
    const cv::Mat& image, cv::Point origin, const AssociationFunction& predicate,
    PointStack pendingPoints, std::shared_ptr<IProgress> progress, CancellationToken token) {
    // Without a mask every pixel may join: the growth needs no mask of ones to say so.
    CheckGrowthArguments(image, origin, progress);
    return GrowWith(image, nullptr, origin, predicate, std::move(pendingPoints), progress, token);
}

ImageComponent<uchar> ImageUtilities::ConnectedComponentFromOrigin(
    const cv::Mat& image, const cv::Mat& mask, cv::Point origin,
    const AssociationFunction& predicate, PointStack pendingPoints,
    std::shared_ptr<IProgress> progress, CancellationToken token) {
    CheckGrowthArguments(image, origin, progress);
    if (mask.type() != CV_8UC1 || mask.rows != image.rows || mask.cols != image.cols) {
        progress->OnFinish(FinishState::Failed);
        throw std::invalid_argument(
            "'mask' must be an 8 bit single channel image of the size of 'inputImage'.");
    }
    return GrowWith(image, &mask, origin, predicate, std::move(pendingPoints), progress, token);
}

} // namespace KRVV::Common

namespace KRVV::Common {

namespace {

// Large blocks carry their size in front, so that a spare bigger than asked for is freed
// whole.
constexpr std::size_t kHeaderBytes = alignof(std::max_align_t) > sizeof(std::size_t)
                                         ? alignof(std::max_align_t)
                                         : sizeof(std::size_t);

struct Spare {
    std::mutex lock;
    std::byte* block = nullptr; // with its header
    std::size_t bytes = 0;      // usable
};

Spare& TheSpare() {
    static Spare spare;
    return spare;
}

void AdviseHugePages(void* start, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kHuge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace

void* ElementMemory::Allocate(std::size_t bytes) {
    if (bytes < kLargeBytes) {
        void* block = std::malloc(bytes ? bytes : 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    Spare& spare = TheSpare();
    {
        std::lock_guard<std::mutex> hold(spare.lock);
        if (spare.block && spare.bytes >= bytes) {
            std::byte* block = spare.block;
            spare.block = nullptr;
            spare.bytes = 0;
            return block + kHeaderBytes;
        }
    }
    auto* block = static_cast<std::byte*>(std::malloc(bytes + kHeaderBytes));
    if (!block)
        throw std::bad_alloc();
    std::memcpy(block, &bytes, sizeof(bytes));
    AdviseHugePages(block + kHeaderBytes, bytes);
    return block + kHeaderBytes;
}

void ElementMemory::Free(void* pointer, std::size_t bytes) noexcept {
    if (!pointer)
        return;
    if (bytes < kLargeBytes) {
        std::free(pointer);
        return;
    }
    std::byte* block = static_cast<std::byte*>(pointer) - kHeaderBytes;
    std::size_t usable = 0;
    std::memcpy(&usable, block, sizeof(usable));
    if (usable <= kKeptBytes) {
        Spare& spare = TheSpare();
        std::lock_guard<std::mutex> hold(spare.lock);
        if (!spare.block || spare.bytes < usable) {
            std::swap(block, spare.block);
            spare.bytes = usable;
        }
    }
    std::free(block);
}

} // namespace KRVV::Common
