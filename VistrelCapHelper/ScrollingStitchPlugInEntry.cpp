// The entry points of the helper's stitching plug-in: the one place where the helper program
// meets the stitching engine and OpenCV.
#include "VistrelCapHelper/ScrollingStitchPlugIn.h"

#include "Libraries/KRVScrollingCapture/ImageOpenCV.h"
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"
#include "Libraries/KRVScrollingCapture/Shared/PhaseCorrelationTranslationDetector.h"

extern "C" __attribute__((visibility("default"))) void
vistrelMakeScrollingStitch(bool expectConsistentTranslations, int threadCount,
                           ScrollingStitch::FrameStore store,
                           std::shared_ptr<ScrollingStitch>* stitch) {
    *stitch = KRVScrollingCapture::create(expectConsistentTranslations, threadCount, store);
}

extern "C" __attribute__((visibility("default"))) int
vistrelScrollingShift(const QImage* before, const QImage* after, bool vertical) {
    if (before->size() != after->size() || before->isNull())
        return 0;
    ScrollingCapture::PhaseCorrelationTranslationDetector detector(
        vertical ? ScrollingCapture::Vertical : ScrollingCapture::Horizontal, false, 1);
    const ScrollingCapture::Translation moved =
        detector.DetectTranslation(ImageOpenCV::CVMat(*before), ImageOpenCV::CVMat(*after));
    // Content scrolled forwards shows higher up (further left) in the later frame.
    return vertical ? -moved.GetRows() : -moved.GetCols();
}
