#pragma once

namespace ScrollingCapture {

// Progress, stop and error channel of a stitch. Calls may come from any thread, one at a time.
class IStitcherListener {
public:
    enum StitcherErrorCodes {
        NoImages = 1,
        NoTranslations = 2,
        ResultAllocationFailed = 3,
        Stopped = 4,
        // The only code whose reply is used: it becomes the result of the whole stitch.
        BordersNotApplied = 5,
    };

    virtual ~IStitcherListener() = default;

    virtual bool ProgressCallback(int percent) = 0;
    // False asks the stitcher to stop.
    virtual bool ContinueStitching() = 0;
    virtual void StitchingComplete(bool success) = 0;
    virtual bool StitchingError(StitcherErrorCodes code, bool flag) = 0;
};

} // namespace ScrollingCapture
