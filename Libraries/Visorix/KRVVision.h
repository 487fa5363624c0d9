#pragma once

#include "Libraries/Visorix/EUIObject.h"
#include "Libraries/Visorix/Shared/Common/CancellationToken.h"
#include "Libraries/Visorix/Shared/Common/ImageComponent.h"
#include "Libraries/Visorix/Shared/Common/Progress.h"
#include "Libraries/Visorix/Shared/Inpainting/ExemplarInpainterParameters.h"
#include "Libraries/Visorix/Shared/SmartMove/SmartMove.h"
#include "Platform/Graphics/Image.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <opencv2/core.hpp>

#include <functional>
#include <list>
#include <mutex>
#include <optional>

class KRVVSimplificationProvider;

// The state of an operation's end as the facade's callers see it (values of FinishState).
using EFinishState = KRVV::Common::FinishState;

// The bridge between platform images and the algorithms' pixel matrices: colour matrices are
// 8-bit RGBA, premultiplied, top row first; masks 8-bit single channel.
namespace VisionImageBridge {
// The image drawn at its point size times the scale (sizes truncated); empty for a null image.
// A size beyond Platform::Limits throws std::length_error, which every facade entry reports
// as its failure.
cv::Mat cvMat8UC4WithScale(const Platform::Image& image, double scale);
cv::Mat cvMat8UC4(const Platform::Image& image);
// A copy of the matrix: gray for one channel, premultiplied RGBA for four; null for an
// empty matrix or another channel count.
QImage newImageFromCVMat(const cv::Mat& matrix);
// An image whose point size is the matrix's pixel size.
Platform::Image imageWithCVMat(const cv::Mat& matrix);
} // namespace VisionImageBridge

// The editor's way into the vision algorithms. Each facade keeps its own detected objects and
// its own current token behind a lock, so several documents do not disturb each other and
// the editor may ask for masks from other threads while a detection runs. Errors of the
// algorithms are caught here: they are logged, reported as Failed through the finish callback
// when one is given and not yet told the end, and an empty result is returned.
class KRVVision {
public:
    using StartCallback = std::function<void()>;
    using ProgressCallback = std::function<void(unsigned step, unsigned steps, float percent)>;
    using FinishCallback = std::function<void(EFinishState)>;

    KRVVision() = default;
    virtual ~KRVVision() = default;
    KRVVision(const KRVVision&) = delete;
    KRVVision& operator=(const KRVVision&) = delete;

    // Masks of the wand and the global colour at a pixel of the scaled image (top left
    // origin, truncated); null on bad input.
    QImage selectionMaskForLocalColorAtPoint(QPointF point, const Platform::Image& image,
                                             double scale, double tolerance);
    QImage selectionMaskForGlobalColorAtPoint(QPointF point, const Platform::Image& image,
                                              double scale, double tolerance);
    // Cancellable with cancelKRVVOperation; the callbacks run on the caller's thread.
    QImage selectionMaskForLocalColorAroundLassoSelectionMask(
        const Platform::Image& lassoMask, const Platform::Image& image, double tolerance,
        StartCallback onStart = {}, ProgressCallback onProgress = {}, FinishCallback onFinish = {});
    // The fill of the mask grown by 2 pixels; the grown mask becomes expandedFillImageRef.
    Platform::Image filledImageWithExpandedLingo(const Platform::Image& image,
                                                 const Platform::Image& mask, double scale);
    Platform::Image filledImageWithLingo(const Platform::Image& image, const Platform::Image& mask,
                                         double scale);
    QImage expandedFillImageRef() const;
    // The hole filled patch by patch from the rest of the picture, its alpha kept; null on
    // failure or cancellation (cancelKRVVOperation). Detail and quality are percentages
    // (truncated, clamped to 0..100); or the five settings themselves: the patch side, the
    // largest and smallest search window, the neighbours blended (1 to 64) and the drop-off.
    Platform::Image inFilledImageWithComplexForImage(const Platform::Image& image,
                                                     const Platform::Image& mask,
                                                     double detailAmount, double qualityAmount,
                                                     StartCallback onStart = {},
                                                     ProgressCallback onProgress = {},
                                                     FinishCallback onFinish = {});
    Platform::Image inFilledImageWithComplexForImage(
        const Platform::Image& image, const Platform::Image& mask, double patchSize,
        double maxWindowSize, double minWindowSize, double numNeighbors, double confidenceDropOff,
        StartCallback onStart = {}, ProgressCallback onProgress = {}, FinishCallback onFinish = {});
    cv::Mat inPaintWithMat(const cv::Mat& image, const cv::Mat& mask);
    cv::Mat grayScaleInMask(const Platform::Image& mask, double scale);
    // Cancels this facade's newest cancellable operation, once.
    void cancelKRVVOperation();
    // The token of the newest cancellable operation; none before the first.
    std::optional<KRVV::Common::CancellationToken> currentToken() const;

    // Smart Move: the objects of the picture ordered by increasing area, each with a new
    // identifier; the text regions (rectangles in pixels of the scaled image, top left origin)
    // are changed in place to document points and numbered after the components.
    QList<EUIObjectRef> generateEUIObjectsFromImage(const Platform::Image& image, double scale,
                                                    const QList<EUIObjectRef>& textRegions,
                                                    double tolerance, StartCallback onStart = {},
                                                    ProgressCallback onProgress = {},
                                                    FinishCallback onFinish = {});
    KRVV::Common::SmartMove::SmartMoveParams
    setUpSmartMoveParameters(const QList<EUIObjectRef>& textRegions, StartCallback onStart,
                             ProgressCallback onProgress, FinishCallback onFinish);
    // The stored text region with that identifier, else a new object holding the filled mask
    // of the stored component with it, else none.
    virtual EUIObjectRef imageRefObjectAtID(quint64 identifier) const;
    void clearInternalObjects();
    // A tolerance suited to the picture: darker and more varied pictures get larger ones.
    double smartMoveAutoToleranceForImage(const Platform::Image& image, double scale);
    int maxCompID() const;

    // Dominant colours, most frequent first: computed on the global queue, delivered once on
    // the main queue (empty for an image that cannot be drawn or a count that cannot be met).
    static void findDominantColorsOfImage(int count, const Platform::Image& image,
                                          std::function<void(QList<QColor>)> onCompletion);
    static QList<QColor> internalFindDominantColorsOfImage(int count, const Platform::Image& image);
    // Starts Auto-Simplify on the global queue and returns the running job; none without an
    // image. The detail (0 to 10) is reversed into the detector's level.
    static std::shared_ptr<KRVVSimplificationProvider>
    simplificationProviderForImage(const Platform::Image& image, double scale, quint64 detail,
                                   StartCallback onStart, ProgressCallback onProgress,
                                   FinishCallback onFinish);

    static QRectF scaleRect(const QRectF& rect, double scale, double height);
    static cv::Rect qtRectToCVRect(const QRectF& rect);
    // The object of a component: its box in document points, bottom left origin.
    static EUIObjectRef objectForComponent(const KRVV::Common::ImageComponent<uchar>& component,
                                           double scale);

private:
    using ParametersMaker =
        std::function<std::shared_ptr<KRVV::Inpainting::ExemplarInpainterParameters>()>;
    Platform::Image exemplarFill(const Platform::Image& image, const Platform::Image& mask,
                                 const ParametersMaker& parameters, StartCallback onStart,
                                 ProgressCallback onProgress, FinishCallback onFinish);
    KRVV::Common::CancellationToken freshToken();
    // The Lab picture the wand reads, of the image at the scale: the last one is kept and given
    // again while the same image, or one with the same pixels, is asked for.
    cv::Mat labPicture(const Platform::Image& image, double scale);
    std::shared_ptr<KRVV::Common::IProgress> progressFor(StartCallback onStart,
                                                         ProgressCallback onProgress,
                                                         FinishCallback onFinish,
                                                         std::shared_ptr<bool> finished);

    mutable std::mutex m_mutex;
    // The last Lab picture (behind its own lock: building one does not hold up a Cancel).
    struct LabPicture {
        QImage source;
        QSizeF size;
        double scale = 0;
        cv::Mat lab;
    };
    std::mutex m_labMutex;
    LabPicture m_labPicture;
    int m_maxCompID = 0;
    QImage m_expandedFillImageRef;
    std::optional<KRVV::Common::CancellationToken> m_token;
    // Every component detected since the last clear, in detection order, with its identifier.
    std::list<KRVV::Common::ImageComponent<uchar>> m_internalList;
    QList<EUIObjectRef> m_ocrEUIObjects;
};
