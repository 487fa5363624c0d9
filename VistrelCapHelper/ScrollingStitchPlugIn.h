#pragma once

#include "Libraries/KRVScrollingCapture/ScrollingStitch.h"

#include <QImage>

#include <memory>

// The stitching of scrolling and panoramic captures lives in a plug-in: it links OpenCV and
// the numeric libraries OpenCV brings, which an idle helper never needs. The helper loads it at
// the first scrolling or panoramic capture.
namespace ScrollingStitchPlugIn {

inline constexpr const char* kPlugInFileName = "VistrelHelperScrollingStitch.so";
// void (bool consistent, int threads, ScrollingStitch::FrameStore,
// std::shared_ptr<ScrollingStitch>*)
inline constexpr const char* kMakeStitchSymbol = "vistrelMakeScrollingStitch";
// int (const QImage* before, const QImage* after, bool vertical)
inline constexpr const char* kShiftSymbol = "vistrelScrollingShift";

// A new stitch: consistent translations expected or not, so many detector threads, the frames
// kept in the store named. Null, with the reason logged, when the plug-in cannot be loaded.
std::shared_ptr<ScrollingStitch> makeStitch(bool expectConsistentTranslations, int threadCount,
                                            ScrollingStitch::FrameStore store);

// How far the content moved from `before` to `after` along one axis by phase correlation, in
// pixels, positive when the content shows further up (left) in `after`; 0 when the plug-in
// cannot be loaded.
int phaseCorrelationShift(const QImage& before, const QImage& after, bool vertical);

} // namespace ScrollingStitchPlugIn
