#pragma once

#include "VistrelCapHelper/ScrollingCaptureDescription.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include "Platform/Graphics/Bitmap.h"

#include <atomic>
#include <functional>
#include <memory>

// What the capture controller asks of every scrolling capture: start it, stop it (keep what
// was taken), cancel it (keep nothing). Blocks are called on the main thread.
class BaseScrollingCaptureCreator : public std::enable_shared_from_this<BaseScrollingCaptureCreator> {
public:
    using Completion = std::function<void(const Platform::Bitmap& image, const Platform::Error& error)>;
    using Failure = std::function<void(const Platform::Error& error)>;

    explicit BaseScrollingCaptureCreator(ScrollingCaptureDescription description)
        : m_captureDescription(std::move(description)) {}
    virtual ~BaseScrollingCaptureCreator() = default;

    const ScrollingCaptureDescription& captureDescription() const { return m_captureDescription; }
    std::function<void()> captureCancelledBlock;
    std::function<void()> processingStartedBlock;

    virtual bool cancellable() const { return false; }
    virtual void cancelCapture() {}
    virtual void stopCapture() {}
    virtual void startWithCompletionBlock(Completion completion, Failure failure) {
        (void)completion;
        (void)failure;
    }

protected:
    ScrollingCaptureDescription m_captureDescription;
};

// Scrolls by the wheel on a worker and lets the stitching framework join the frames (no
// hints: the frames' own pixels place them).
class WheelScrollingCaptureCreator : public BaseScrollingCaptureCreator {
public:
    WheelScrollingCaptureCreator(ScrollingCaptureDescription description, WheelScrollingCapturer::Environment environment);

    bool cancellable() const override { return true; }
    void cancelCapture() override;
    void stopCapture() override;
    void startWithCompletionBlock(Completion completion, Failure failure) override;

    bool continueScrolling() const { return !m_cancelled && !m_stopped; }
    bool continueStitching() const { return !m_cancelled; }
    // Runs capturer and stitcher on the calling thread; a null bitmap on failure or cancel.
    Platform::Bitmap doScrollingCaptureWithError(Platform::Error* error);
    int framesTaken() const { return m_capturer.framesTaken(); }

private:
    WheelScrollingCapturer m_capturer;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};
};

// Picks the creator for a description: the wheel for a window without an accessible
// scrolling area, and for any area whose program is not in the special-case table.
namespace ScrollingCaptureFactory {
std::shared_ptr<BaseScrollingCaptureCreator> creatorForDescription(const ScrollingCaptureDescription& description,
                                                                   WheelScrollingCapturer::Environment environment);
}
