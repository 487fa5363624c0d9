#pragma once

#include "VistrelCapHelper/ScrollingCaptureDescription.h"
#include "VistrelCapHelper/GenericScrollingCapturer.h"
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

// Drives an accessible capturer on a worker and lets the stitching framework join the
// frames: the frames' own pixels place them.
class GenericScrollingCaptureCreator : public BaseScrollingCaptureCreator {
public:
    GenericScrollingCaptureCreator(ScrollingCaptureDescription description,
                                   GenericScrollingCapturer::Environment environment);

    bool cancellable() const override { return true; }
    void cancelCapture() override;
    void stopCapture() override;
    void startWithCompletionBlock(Completion completion, Failure failure) override;

    bool continueScrolling() const { return !m_cancelled && !m_stopped; }
    bool continueStitching() const { return !m_cancelled; }
    // Runs capturer and stitcher on the calling thread; a null bitmap on failure or cancel.
    Platform::Bitmap doScrollingCaptureWithError(Platform::Error* error);
    int framesTaken() const { return m_framesTaken; }
    // Whether the accessible capturer can scroll the description's area that way.
    bool canScroll() const { return m_capturer && m_capturer->canScroll(); }

protected:
    explicit GenericScrollingCaptureCreator(ScrollingCaptureDescription description);
    virtual bool createImages(const std::function<void(const QImage&)>& frame, Platform::Error* error);
    virtual void cancelCapturer();
    virtual void stopCapturer();
    // Every step moves the content by about the same distance.
    bool m_consistentTranslations = false;

private:
    std::unique_ptr<GenericScrollingCapturer> m_capturer;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_framesTaken{0};
};

// Scrolls by the wheel (no hints: the framework places the frames, whose steps are alike).
class WheelScrollingCaptureCreator : public GenericScrollingCaptureCreator {
public:
    WheelScrollingCaptureCreator(ScrollingCaptureDescription description, WheelScrollingCapturer::Environment environment);

protected:
    bool createImages(const std::function<void(const QImage&)>& frame, Platform::Error* error) override;
    void cancelCapturer() override { m_wheel.cancel(); }
    void stopCapturer() override { m_wheel.stop(); }

private:
    WheelScrollingCapturer m_wheel;
};

// Picks the creator for a description: the accessible bars' values where the area has bars
// whose values can be set, the wheel everywhere else (a window without an accessible
// scrolling area, browsers, programs that expose nothing).
namespace ScrollingCaptureFactory {
std::shared_ptr<BaseScrollingCaptureCreator> creatorForDescription(const ScrollingCaptureDescription& description,
                                                                   GenericScrollingCapturer::Environment accessible,
                                                                   WheelScrollingCapturer::Environment wheel);
}
