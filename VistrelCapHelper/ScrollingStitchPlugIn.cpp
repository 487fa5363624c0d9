/*
 * Forwards two calls to functions looked up by name in the plug-in, and answers null or 0 when a
 * lookup gave nothing.
 */
#include "VistrelCapHelper/ScrollingStitchPlugIn.h"

#include "Platform/Core/PlugIns.h"

namespace ScrollingStitchPlugIn {

std::shared_ptr<ScrollingStitch> makeStitch(bool expectConsistentTranslations, int threadCount,
                                            ScrollingStitch::FrameStore store) {
    using Make =
        void (*)(bool, int, ScrollingStitch::FrameStore, std::shared_ptr<ScrollingStitch>*);
    // A function static, so the lookup runs once per process; a failed one is remembered and not
    // tried again.
    static const auto make =
        Platform::PlugIns::resolveAs<Make>(QLatin1String(kPlugInFileName), kMakeStitchSymbol);
    std::shared_ptr<ScrollingStitch> stitch;
    if (make)
        make(expectConsistentTranslations, threadCount, store, &stitch);
    return stitch;
}

int phaseCorrelationShift(const QImage& before, const QImage& after, bool vertical) {
    using Shift = int (*)(const QImage*, const QImage*, bool);
    static const auto shift =
        Platform::PlugIns::resolveAs<Shift>(QLatin1String(kPlugInFileName), kShiftSymbol);
    // Here 0 can mean no movement or no plug-in.
    return shift ? shift(&before, &after, vertical) : 0;
}

} // namespace ScrollingStitchPlugIn
