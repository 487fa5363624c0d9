/*
 * Connects the editor's images to the selection, fill, object detection and colour algorithms. An
 * image is drawn into an RGBA matrix at the wanted scale, converted to Lab or gray where needed,
 * processed, and turned back into an image or a list of objects. Operations that take progress
 * callbacks first install a new token, the one cancelKRVVOperation then acts on. m_mutex guards
 * that token, the stored components and text regions, the id counter and the last expanded mask,
 * while m_labMutex guards only the cached Lab picture. Ids given out by detection can be looked up
 * until the stored objects are cleared.
 */
#include "Libraries/Visorix/KRVVision.h"

#include <cstring>

#include "Libraries/Visorix/Shared/Common/AssociationFunctions.h"
#include "Libraries/Visorix/Shared/Common/ImageUtilities.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainter.h"
#include "Libraries/Visorix/Shared/Inpainting/Lingo6Inpainter.h"
#include "Libraries/Visorix/Shared/Recognition/DominantColors.h"
#include "Libraries/Visorix/Shared/Selection/GlobalWandSelector.h"
#include "Libraries/Visorix/Shared/Selection/LassoSelector.h"
#include "Libraries/Visorix/Shared/Selection/WandSelector.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMoveTolerance.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Limits.h"

#include <QDebug>
#include <QPainter>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace KRVV::Common;

namespace VisionImageBridge {

// Returns an empty matrix for a null bitmap, for a scale that is zero, negative or not a number,
// and for a result under one pixel on either side. Throws std::length_error beyond the image
// limits, so callers convert inside their try blocks.
cv::Mat cvMat8UC4WithScale(const Platform::Image& image, double scale) {
    const Platform::Bitmap bitmap = image.bestRepresentation();
    if (bitmap.isNull() || !(scale > 0.0))
        return cv::Mat();
    const QSizeF points = image.size();
    const double w = points.width() * scale, h = points.height() * scale;
    if (!(w >= 1.0) || !(h >= 1.0))
        return cv::Mat(0, 0, CV_8UC4);
    // The scale comes from the caller: a small image at a large scale would ask for gigabytes.
    if (!(w <= Platform::Limits::kMaxImageSide && h <= Platform::Limits::kMaxImageSide) ||
        !Platform::Limits::imageSizeAllowed(std::int64_t(w), std::int64_t(h)))
        throw std::length_error("the image at this scale is beyond the image limits");
    // Fractions are cut off: 33.3 points at scale 1.5 make 49.95, hence 49 columns. The picture is
    // still drawn 49.95 wide and clipped at the edge, so the scale stays exact.
    const int columns = int(unsigned(w)), rows = int(unsigned(h));
    cv::Mat matrix(rows, columns, CV_8UC4);
    // Drawn straight into the matrix's memory; the source mode writes transparent pixels too.
    QImage target(matrix.data, columns, rows, int(matrix.step[0]),
                  QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, w, h), bitmap.image());
    painter.end();
    return matrix;
}

cv::Mat cvMat8UC4(const Platform::Image& image) {
    return cvMat8UC4WithScale(image, 1.0);
}

// Takes 8-bit matrices with one channel (gray) or four (premultiplied RGBA); others, such as three
// channels, give a null image. The QImage built over the matrix does not own its memory, so copy()
// is needed for the result to outlive the matrix.
QImage newImageFromCVMat(const cv::Mat& matrix) {
    if (matrix.empty() || matrix.depth() != CV_8U)
        return QImage();
    if (matrix.channels() == 1)
        return QImage(matrix.data, matrix.cols, matrix.rows, int(matrix.step[0]),
                      QImage::Format_Grayscale8)
            .copy();
    if (matrix.channels() == 4)
        return QImage(matrix.data, matrix.cols, matrix.rows, int(matrix.step[0]),
                      QImage::Format_RGBA8888_Premultiplied)
            .copy();
    return QImage();
}

Platform::Image imageWithCVMat(const cv::Mat& matrix) {
    const QImage image = newImageFromCVMat(matrix);
    if (image.isNull())
        return Platform::Image();
    return Platform::Image(Platform::Bitmap(image));
}

} // namespace VisionImageBridge

namespace {

// A progress over the caller's callbacks that remembers whether the end was told, so that a
// caught error can still close the caller's progress window with Failed.
class CallbackProgress : public CustomProgress {
public:
    // The flag is shared with the operation that made it, which reads it in its catch block after
    // handing the progress on.
    explicit CallbackProgress(std::shared_ptr<bool> finished) : m_finished(std::move(finished)) {}
    void OnFinish(FinishState state) override {
        *m_finished = true;
        // Called after the flag is set: if this call throws, the end already counts as told and is
        // not reported twice.
        CustomProgress::OnFinish(state);
    }

private:
    std::shared_ptr<bool> m_finished;
};

// Operations without callbacks pass an empty function and true, so for them this only logs.
void ReportFailure(const char* operation, const std::exception& error,
                   const KRVVision::FinishCallback& onFinish, bool finished) {
    qWarning("%s failed: %s", operation, error.what());
    if (onFinish && !finished)
        onFinish(FinishState::Failed);
}

cv::Mat Lab(const cv::Mat& rgba) {
    // An empty matrix goes back unconverted, which lets labPicture recognise it and skip the
    // cache.
    if (rgba.empty())
        return rgba;
    return ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::Lab);
}

} // namespace

// The previous token is replaced without a call to Cancel, so starting an operation does not stop
// an earlier one. From here on cancelKRVVOperation acts on the new token.
CancellationToken KRVVision::freshToken() {
    std::lock_guard lock(m_mutex);
    m_token = CancellationToken(false);
    return *m_token;
}

// Holds no value until the first operation has asked for a token.
std::optional<CancellationToken> KRVVision::currentToken() const {
    std::lock_guard lock(m_mutex);
    return m_token;
}

void KRVVision::cancelKRVVOperation() {
    std::lock_guard lock(m_mutex);
    if (m_token && !m_token->Cancelled())
        m_token->Cancel();
}

// Absent callbacks are not set at all, which leaves the progress object's own defaults in place.
// The finished flag is set by the returned object when the end is told, with or without a finish
// callback.
std::shared_ptr<IProgress> KRVVision::progressFor(StartCallback onStart,
                                                  ProgressCallback onProgress,
                                                  FinishCallback onFinish,
                                                  std::shared_ptr<bool> finished) {
    auto progress = std::make_shared<CallbackProgress>(std::move(finished));
    if (onStart)
        progress->SetOnStart(std::move(onStart));
    if (onProgress)
        progress->SetOnProgress(std::move(onProgress));
    if (onFinish)
        progress->SetOnFinish(std::move(onFinish));
    return progress;
}

// Returns the Lab matrix of the image at this scale, from the cache of one picture when it still
// fits. Copies of a cv::Mat share their pixels, so callers must only read the result; writing into
// it would change the cached picture.
cv::Mat KRVVision::labPicture(const Platform::Image& image, double scale) {
    const QImage source = image.bestRepresentation().image();
    {
        // A picture rendered again from an unchanged document has the same pixels: comparing
        // them costs a fraction of scaling and converting them.
        std::lock_guard lock(m_labMutex);
        // Equal cache keys settle the question without reading pixels. Otherwise size, format and
        // row length must agree first, so that memcmp reads the same number of bytes from both
        // buffers. Padding at the row ends is compared too; a difference there merely costs
        // another conversion. The size in points is checked as well, because it decides the matrix
        // size even when the pixels are equal.
        const QImage& kept = m_labPicture.source;
        if (!m_labPicture.lab.empty() && !source.isNull() && image.size() == m_labPicture.size &&
            scale == m_labPicture.scale &&
            (source.cacheKey() == kept.cacheKey() ||
             (source.size() == kept.size() && source.format() == kept.format() &&
              source.bytesPerLine() == kept.bytesPerLine() &&
              std::memcmp(source.constBits(), kept.constBits(), size_t(source.sizeInBytes())) ==
                  0)))
            return m_labPicture.lab;
    }
    // Converted without the lock, so other callers are not held up. Two threads that miss together
    // both convert, and the later one to finish stays in the cache.
    const cv::Mat lab = Lab(VisionImageBridge::cvMat8UC4WithScale(image, scale));
    // An empty result is not stored and leaves the cached picture in place.
    if (lab.empty())
        return lab;
    std::lock_guard lock(m_labMutex);
    m_labPicture = {source, image.size(), scale, lab};
    return lab;
}

QImage KRVVision::selectionMaskForLocalColorAtPoint(QPointF point, const Platform::Image& image,
                                                    double scale, double tolerance) {
    try {
        // The point is not multiplied by the scale: it must already be in the pixels of the scaled
        // matrix. Its fractions are cut off, so (12.9, 7.2) starts at pixel (12, 7). No token is
        // installed either, so a wand click neither can be cancelled nor takes over the token of a
        // running operation.
        const cv::Mat lab = labPicture(image, scale);
        const auto selection = KRVV::Selection::WandSelector().Select(
            lab, cv::Point(int(point.x()), int(point.y())), float(tolerance),
            std::make_shared<NoProgress>(), CancellationToken::None());
        return VisionImageBridge::newImageFromCVMat(selection.Matrix());
    } catch (const std::exception& error) {
        ReportFailure("Magic wand", error, {}, true);
        return QImage();
    }
}

QImage KRVVision::selectionMaskForGlobalColorAtPoint(QPointF point, const Platform::Image& image,
                                                     double scale, double tolerance) {
    try {
        // Uses the same cached picture as the local wand, so changing between the two on one image
        // and scale needs no new conversion. The point is again in matrix pixels.
        const cv::Mat lab = labPicture(image, scale);
        const auto selection = KRVV::Selection::GlobalWandSelector().Select(
            lab, cv::Point(int(point.x()), int(point.y())), float(tolerance),
            std::make_shared<NoProgress>(), CancellationToken::None());
        return VisionImageBridge::newImageFromCVMat(selection.Matrix());
    } catch (const std::exception& error) {
        ReportFailure("Global colour selection", error, {}, true);
        return QImage();
    }
}

QImage KRVVision::selectionMaskForLocalColorAroundLassoSelectionMask(
    const Platform::Image& lassoMask, const Platform::Image& image, double tolerance,
    StartCallback onStart, ProgressCallback onProgress, FinishCallback onFinish) {
    // Taken before the conversions, so a cancel that arrives during them is already on the token
    // the selector gets.
    const CancellationToken token = freshToken();
    auto finished = std::make_shared<bool>(false);
    // The finish callback is copied, not moved, because the catch block may still need it to
    // report Failed.
    const auto progress =
        progressFor(std::move(onStart), std::move(onProgress), onFinish, finished);
    try {
        // Works at scale 1 and goes past the Lab cache, leaving the wands' picture there.
        const cv::Mat lab = Lab(VisionImageBridge::cvMat8UC4(image));
        cv::Mat mask = VisionImageBridge::cvMat8UC4(lassoMask);
        if (!mask.empty())
            mask = ImageUtilities::ChangeColorSpace(mask, ColorSpace::RGBA, ColorSpace::Gray);
        const auto selection =
            KRVV::Selection::LassoSelector().Select(lab, mask, float(tolerance), progress, token);
        return VisionImageBridge::newImageFromCVMat(selection.Matrix());
    } catch (const std::exception& error) {
        ReportFailure("Lasso snapping", error, onFinish, *finished);
        return QImage();
    }
}

// Callers pass the scale they used for the picture, so a mask of the same size in points gets the
// same rows and columns. A missing mask gives an empty matrix.
cv::Mat KRVVision::grayScaleInMask(const Platform::Image& mask, double scale) {
    const cv::Mat rgba = VisionImageBridge::cvMat8UC4WithScale(mask, scale);
    if (rgba.empty())
        return cv::Mat();
    return ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::Gray);
}

// Runs to its end without progress or cancellation, so the two fills built on it block their
// caller.
cv::Mat KRVVision::inPaintWithMat(const cv::Mat& image, const cv::Mat& mask) {
    KRVV::Inpainting::Lingo6Inpainter inpainter;
    return inpainter.Inpaint(image, mask, std::make_shared<NoProgress>(),
                             CancellationToken::None());
}

Platform::Image KRVVision::filledImageWithExpandedLingo(const Platform::Image& image,
                                                        const Platform::Image& mask, double scale) {
    try {
        const cv::Mat colour = VisionImageBridge::cvMat8UC4WithScale(image, scale);
        cv::Mat gray = grayScaleInMask(mask, scale);
        const cv::Mat grown = gray.empty() ? gray : ImageUtilities::ExpandSelectionMat(gray, 2);
        {
            // Stored before the fill starts, so expandedFillImageRef() returns this mask even if
            // the fill then throws. The lock covers only this assignment; held during the fill, it
            // would block cancelling and object lookups. An empty mask is stored as a null image.
            std::lock_guard lock(m_mutex);
            m_expandedFillImageRef = VisionImageBridge::newImageFromCVMat(grown);
        }
        return VisionImageBridge::imageWithCVMat(inPaintWithMat(colour, grown));
    } catch (const std::exception& error) {
        ReportFailure("Content-aware fill", error, {}, true);
        return Platform::Image();
    }
}

Platform::Image KRVVision::filledImageWithLingo(const Platform::Image& image,
                                                const Platform::Image& mask, double scale) {
    try {
        const cv::Mat colour = VisionImageBridge::cvMat8UC4WithScale(image, scale);
        // The mask is used as drawn, not grown, and the stored expanded mask keeps its earlier
        // value.
        return VisionImageBridge::imageWithCVMat(
            inPaintWithMat(colour, grayScaleInMask(mask, scale)));
    } catch (const std::exception& error) {
        ReportFailure("Content-aware fill", error, {}, true);
        return Platform::Image();
    }
}

// Shared body of both exemplar fills. It fills in Lab at scale 1, then converts back and restores
// the alpha. It blocks until done, and a failure gives an empty image plus one Failed, unless an
// end was told before.
Platform::Image KRVVision::exemplarFill(const Platform::Image& image, const Platform::Image& mask,
                                        const ParametersMaker& parameters, StartCallback onStart,
                                        ProgressCallback onProgress, FinishCallback onFinish) {
    const CancellationToken token = freshToken();
    auto finished = std::make_shared<bool>(false);
    const auto progress =
        progressFor(std::move(onStart), std::move(onProgress), onFinish, finished);
    try {
        // The parameters are made inside the try, so a rejected value reaches the caller as Failed
        // and not as an exception.
        KRVV::Inpainting::ExemplarInpainter inpainter(parameters());
        const cv::Mat rgba = VisionImageBridge::cvMat8UC4(image);
        // The channels are set aside before the trip through Lab, because the alpha in channel 3
        // is put back at the end.
        std::vector<cv::Mat> channels;
        if (!rgba.empty())
            cv::split(rgba, channels);
        const cv::Mat lab =
            ImageUtilities::ChangeColorSpace(rgba, ColorSpace::RGBA, ColorSpace::Lab);
        const cv::Mat result = inpainter.Inpaint(lab, grayScaleInMask(mask, 1.0), progress, token);
        // Leaves before the code below, which needs four channels to index.
        if (result.empty())
            return Platform::Image();
        std::vector<cv::Mat> filled;
        cv::split(ImageUtilities::ChangeColorSpace(result, ColorSpace::Lab, ColorSpace::RGBA),
                  filled);
        // The picture's own alpha, also inside the hole.
        filled[3] = channels[3];
        cv::Mat merged;
        cv::merge(filled, merged);
        return VisionImageBridge::imageWithCVMat(merged);
    } catch (const std::exception& error) {
        ReportFailure("Exemplar fill", error, onFinish, *finished);
        return Platform::Image();
    }
}

Platform::Image
KRVVision::inFilledImageWithComplexForImage(const Platform::Image& image,
                                            const Platform::Image& mask, double detailAmount,
                                            double qualityAmount, StartCallback onStart,
                                            ProgressCallback onProgress, FinishCallback onFinish) {
    // The lambda captures by reference, which holds because exemplarFill calls it before returning
    // and does not keep it.
    return exemplarFill(
        image, mask,
        [&] {
            // Clamped before the truncation, which is undefined outside the integers.
            auto percent = [](double amount, const char* message) {
                // Tested first because std::clamp passes a NaN through. Other amounts end between
                // -1 and 101: 250 becomes 101 and -7 becomes -1, so neither is quietly turned into
                // 100 or 0. Fractions are cut off, 55.8 to 55.
                if (std::isnan(amount))
                    throw std::invalid_argument(message);
                return int(std::clamp(amount, -1.0, 101.0));
            };
            return std::make_shared<KRVV::Inpainting::ExemplarInpainterParameters>(
                percent(detailAmount, "'detailAmount' is not a number."),
                percent(qualityAmount, "'qualityAmount' is not a number."));
        },
        std::move(onStart), std::move(onProgress), std::move(onFinish));
}

Platform::Image KRVVision::inFilledImageWithComplexForImage(
    const Platform::Image& image, const Platform::Image& mask, double patchSize,
    double maxWindowSize, double minWindowSize, double numNeighbors, double confidenceDropOff,
    StartCallback onStart, ProgressCallback onProgress, FinishCallback onFinish) {
    return exemplarFill(
        image, mask,
        [&] {
            // Sizes that are not finite, or too large for an integer, say what the inpainter
            // would say of them; a neighbour count is checked before it is truncated, so that
            // -1 does not wrap to blending every exemplar there is.
            auto size = [](double value, const char* message) {
                // The limit of 1e9 lies below the largest int, 2147483647, so the cast is always
                // defined. Only finiteness and magnitude are tested here; the odd-number rule in
                // the messages is not. Fractions are cut off before the parameters are built, so
                // 7.9 counts as 7.
                if (!std::isfinite(value) || std::fabs(value) > 1e9)
                    throw std::invalid_argument(message);
                return int(value);
            };
            const int patch = size(patchSize, "'patchSize' must be an odd number 3 or greater.");
            const int maxWindow = size(
                maxWindowSize, "'maxWindowSize' must be an odd number greater than 'patchSize'.");
            const int minWindow =
                size(minWindowSize, "'minWindowSize' must be an odd number 1 or greater.");
            // Written as a negated comparison so that NaN is refused as well. 0.5 is refused,
            // while 2.9 passes and is cut to 2.
            if (!(numNeighbors >= 1.0))
                throw std::invalid_argument("'numNeighbors' must be 1 or greater.");
            if (numNeighbors > 64.0)
                throw std::invalid_argument("'numNeighbors' must be at most 64.");
            return std::make_shared<KRVV::Inpainting::ExemplarInpainterParameters>(
                patch, maxWindow, minWindow, unsigned(numNeighbors), float(confidenceDropOff));
        },
        std::move(onStart), std::move(onProgress), std::move(onFinish));
}

QImage KRVVision::expandedFillImageRef() const {
    std::lock_guard lock(m_mutex);
    return m_expandedFillImageRef;
}

// Turns a rectangle in pixels from the top left into points from the bottom left; the height is
// that of the image in points. With scale 2 and height 100, (20, 40) sized 60 by 10 becomes (10,
// 100 - 20 - 5 = 75) sized 30 by 5.
QRectF KRVVision::scaleRect(const QRectF& rect, double scale, double height) {
    return QRectF(rect.x() / scale, height - rect.y() / scale - rect.height() / scale,
                  rect.width() / scale, rect.height() / scale);
}

cv::Rect KRVVision::qtRectToCVRect(const QRectF& rect) {
    return cv::Rect(int(rect.x()), int(rect.y()), int(rect.width()), int(rect.height()));
}

// Does the same flip as scaleRect, but takes the height from the rows of the component's source.
// These were cut to whole pixels, so the height can be slightly under the image's own. The id is
// read here, so it must be set before the call.
EUIObjectRef KRVVision::objectForComponent(const ImageComponent<uchar>& component, double scale) {
    const cv::Rect box = component.BoundingBox();
    const double rows = component.SourceImageSize().height;
    auto object = std::make_shared<EUIObject>(
        quint64(component.Id()),
        QRectF(box.x / scale, rows / scale - box.y / scale - box.height / scale, box.width / scale,
               box.height / scale));
    return object;
}

// Prepares parameters for a caller that runs the detection itself. The finished flag stays inside
// the progress object, so nothing here reports Failed if that run throws. The regions' rectangles
// are read as pixels from the top left and are left unchanged.
SmartMove::SmartMoveParams
KRVVision::setUpSmartMoveParameters(const QList<EUIObjectRef>& textRegions, StartCallback onStart,
                                    ProgressCallback onProgress, FinishCallback onFinish) {
    const CancellationToken token = freshToken();
    SmartMove::SmartMoveParams params;
    params.progress = progressFor(std::move(onStart), std::move(onProgress), std::move(onFinish),
                                  std::make_shared<bool>(false));
    params.token = token;
    std::list<cv::Rect> ignored;
    for (const auto& region : textRegions)
        if (region)
            ignored.push_back(qtRectToCVRect(region->rect()));
    params.SetIgnoreRects(ignored);
    return params;
}

// Detects components, gives them ids, stores them and returns them as objects together with the
// text regions. The regions must arrive in pixels of the scaled picture, from the top left. They
// are converted to points in place, so the caller's own objects change, and passing them in again
// would convert them twice.
QList<EUIObjectRef> KRVVision::generateEUIObjectsFromImage(
    const Platform::Image& image, double scale, const QList<EUIObjectRef>& textRegions,
    double tolerance, StartCallback onStart, ProgressCallback onProgress, FinishCallback onFinish) {
    const CancellationToken token = freshToken();
    auto finished = std::make_shared<bool>(false);
    SmartMove::SmartMoveParams params;
    params.progress = progressFor(std::move(onStart), std::move(onProgress), onFinish, finished);
    params.token = token;
    std::list<cv::Rect> ignored;
    for (const auto& region : textRegions)
        if (region)
            ignored.push_back(qtRectToCVRect(region->rect()));
    params.SetIgnoreRects(ignored);

    SmartMove::ComponentList components;
    try {
        const cv::Mat colour = VisionImageBridge::cvMat8UC4WithScale(image, scale);
        // Same answers as the plain predicate; the reference stays the seed for a whole region.
        const AssociationFunction predicate =
            AssociationFunctionFactory::MemoisedDeltaE2000(float(tolerance));
        // Runs without m_mutex, since cancelKRVVOperation needs that lock to reach the token while
        // detection is under way.
        components = SmartMove::GetSmartMoveComponents(colour, predicate, params);
    } catch (const std::exception& error) {
        ReportFailure("Smart Move detection", error, onFinish, *finished);
        // After an error the method goes on: the text regions still get ids and are returned, only
        // without components.
        components.clear();
    }

    QList<EUIObjectRef> objects;
    std::lock_guard lock(m_mutex);
    for (auto& component : components) {
        // The counter holds the next free id. From 5, two components and one text region get 5, 6
        // and 7, and the counter ends at 8. The lock spans the whole numbering, so ids of two
        // detections do not interleave.
        component.setId(m_maxCompID++);
        objects.append(objectForComponent(component, scale));
    }
    // The list moves into the store: the facade keeps one copy of the components.
    m_internalList.splice(m_internalList.end(), components);
    // Without text regions the objects stay in the order of detection; the sort below applies only
    // to mixed lists.
    if (textRegions.isEmpty())
        return objects;
    const double height = image.size().height();
    for (const auto& region : textRegions) {
        if (!region)
            continue;
        region->setRect(scaleRect(region->rect(), scale, height));
        region->setUniqueIdentifier(quint64(m_maxCompID++));
        m_ocrEUIObjects.append(region);
        objects.append(region);
    }
    // Smallest area first: 20 by 10 comes before 30 by 10. The sort is stable and the components
    // were added first, so on equal areas a component stays ahead of a text region.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const EUIObjectRef& l, const EUIObjectRef& r) {
                         const QRectF a = l->rect(), b = r->rect();
                         return a.width() * a.height() < b.width() * b.height();
                     });
    return objects;
}

// A text region is returned as the stored object itself, so changes to it are shared. For a
// component a new object is built that carries only the filled mask, with no id or rectangle. An
// unknown id gives null.
EUIObjectRef KRVVision::imageRefObjectAtID(quint64 identifier) const {
    std::lock_guard lock(m_mutex);
    for (const auto& text : m_ocrEUIObjects)
        if (text->uniqueIdentifier() == identifier)
            return text;
    for (const auto& component : m_internalList) {
        // The sign is checked before the cast, because -1 would turn into 18446744073709551615 and
        // could match a huge identifier.
        if (component.Id() >= 0 && quint64(component.Id()) == identifier) {
            auto object = std::make_shared<EUIObject>();
            object->setImageRef(
                VisionImageBridge::newImageFromCVMat(ImageUtilities::ToFilledMask(component)));
            return object;
        }
    }
    return nullptr;
}

// The id counter is not reset, so an id from before the clearing finds nothing rather than some
// newer object.
void KRVVision::clearInternalObjects() {
    std::lock_guard lock(m_mutex);
    m_internalList.clear();
    m_ocrEUIObjects.clear();
}

// This is the next id to be given out, one above the last: after 5, 6 and 7 it returns 8.
int KRVVision::maxCompID() const {
    std::lock_guard lock(m_mutex);
    return m_maxCompID;
}

double KRVVision::smartMoveAutoToleranceForImage(const Platform::Image& image, double scale) {
    try {
        const cv::Mat colour = VisionImageBridge::cvMat8UC4WithScale(image, scale);
        return double(KRVV::Common::SmartMove::GetSmartMoveAutoTolerance(&colour));
    } catch (const std::exception& error) {
        ReportFailure("Smart Move tolerance", error, {}, true);
        // An error is logged and shows up to the caller only as a tolerance of 0.
        return 0.0;
    }
}

QList<QColor> KRVVision::internalFindDominantColorsOfImage(int count,
                                                           const Platform::Image& image) {
    QList<QColor> colours;
    const QSizeF points = image.size();
    if (image.bestRepresentation().isNull() || !(points.width() > 0) || !(points.height() > 0))
        return colours;
    // The larger side decides, and the divisor is rounded up to a whole number so that neither
    // side exceeds 720. An image of 3000 by 1440 gives 4.17 and 2, so the factor is 5 and the copy
    // 600 by 288. Smaller images get factor 1 and are never enlarged.
    const double ratio = std::max(points.width() / 720.0, points.height() / 720.0);
    const double factor = std::max(1.0, std::ceil(ratio));
    try {
        // A reduced copy is drawn; the caller's image keeps its size.
        const cv::Mat reduced = VisionImageBridge::cvMat8UC4WithScale(image, 1.0 / factor);
        // Channel values are divided by 255 for QColor, so 51 becomes 0.2. Colours come out fully
        // opaque. If an error is thrown, the list keeps what was added up to then.
        for (const auto& colour : KRVV::Recognition::FindDominantColors(count, reduced))
            colours.append(QColor::fromRgbF(colour.RedChannel() / 255.0f,
                                            colour.GreenChannel() / 255.0f,
                                            colour.BlueChannel() / 255.0f, 1.0f));
    } catch (const std::exception& error) {
        qWarning("Exception in KRVV::internalFind:dominantColorsOfImage: %s", error.what());
    }
    return colours;
}

void KRVVision::findDominantColorsOfImage(int count, const Platform::Image& image,
                                          std::function<void(QList<QColor>)> onCompletion) {
    // The closure holds the image and the callback but not the facade, which may be destroyed
    // while the work runs. The callback runs on the main queue, with an empty list when no colours
    // were found.
    Platform::DispatchQueue::global()->async(
        [count, image, onCompletion = std::move(onCompletion)] {
            QList<QColor> colours = internalFindDominantColorsOfImage(count, image);
            Platform::DispatchQueue::main()->async([onCompletion, colours = std::move(colours)] {
                if (onCompletion)
                    onCompletion(colours);
            });
        });
}
