#pragma once

#include "VistrelCapHelper/GenericScrollingCapturer.h"
#include "VistrelCapHelper/GenericScrollingStitcher.h"
#include "VistrelCapHelper/ScrollingCaptureDescription.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include "Platform/Graphics/Bitmap.h"

#include <atomic>
#include <functional>
#include <memory>

// What the capture controller asks of every scrolling capture: start it, stop it (keep what
// was taken), cancel it (keep nothing). Blocks are called on the main thread.
class BaseScrollingCaptureCreator
    : public std::enable_shared_from_this<BaseScrollingCaptureCreator> {
public:
    using Completion =
        std::function<void(const Platform::Bitmap& image, const Platform::Error& error)>;
    using Failure = std::function<void(const Platform::Error& error)>;

    explicit BaseScrollingCaptureCreator(ScrollingCaptureDescription description)
        : m_captureDescription(std::move(description)) {}
    virtual ~BaseScrollingCaptureCreator() = default;

    const ScrollingCaptureDescription& captureDescription() const { return m_captureDescription; }
    std::function<void()> captureCancelledBlock;
    std::function<void()> processingStartedBlock;
    // Reads the web address of the area's page on the worker once a picture is made (empty
    // where the area shows no web document); the completion then finds it in `webURL`.
    std::function<QString()> webAddressLookup;
    QString webURL() const { return m_webURL; }

    virtual bool cancellable() const { return false; }
    virtual void cancelCapture() {}
    virtual void stopCapture() {}
    // After a failure: the content never moved under the steps that reached it.
    virtual bool contentNeverMoved() const { return false; }
    virtual void startWithCompletionBlock(Completion completion, Failure failure) {
        (void)completion;
        (void)failure;
    }

protected:
    ScrollingCaptureDescription m_captureDescription;
    QString m_webURL;
};

// Drives an accessible capturer on a worker and joins its frames with the pixel stitcher,
// which takes the places the capturer measured on the frames' pixels.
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
    virtual Platform::Bitmap doScrollingCaptureWithError(Platform::Error* error);
    // Places and draws the frames (columns left to right, each as taken); code 2 when that
    // gives no picture, nothing when cancelled.
    Platform::Bitmap stitchImages(GenericScrollingStitcher::Frames frames,
                                  GenericScrollingStitcher::Placements hints,
                                  Platform::Error* error);
    const std::shared_ptr<GenericScrollingStitcher>& stitcher() const { return m_stitcher; }
    void setStitcher(std::shared_ptr<GenericScrollingStitcher> stitcher) {
        m_stitcher = std::move(stitcher);
    }
    int framesTaken() const { return m_framesTaken; }
    // Whether the accessible capturer can scroll the description's area that way.
    bool canScroll() const { return m_capturer && m_capturer->canScroll(); }

protected:
    explicit GenericScrollingCaptureCreator(ScrollingCaptureDescription description);
    virtual void cancelCapturer();
    virtual void stopCapturer();

    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_framesTaken{0};

private:
    std::unique_ptr<GenericScrollingCapturer> m_capturer;
    std::shared_ptr<GenericScrollingStitcher> m_stitcher =
        std::make_shared<GenericScrollingStitcher>();
    std::atomic<bool> m_stopped{false};
};

// Scrolls by the wheel (no hints: the framework places the frames, whose steps are alike).
class WheelScrollingCaptureCreator : public GenericScrollingCaptureCreator {
public:
    WheelScrollingCaptureCreator(ScrollingCaptureDescription description,
                                 WheelScrollingCapturer::Environment environment);
    Platform::Bitmap doScrollingCaptureWithError(Platform::Error* error) override;
    bool contentNeverMoved() const override { return m_wheel.movedNothing(); }

protected:
    void cancelCapturer() override { m_wheel.cancel(); }
    void stopCapturer() override { m_wheel.stop(); }

private:
    WheelScrollingCapturer m_wheel;
};

// Picks the creator for a description: the accessible bars' values where the area has bars
// whose values can be set, the wheel everywhere else (a window without an accessible
// scrolling area, browsers, programs that expose nothing). Owners are told by their window
// class, in any case.
namespace ScrollingCaptureFactory {
bool isBrowser(const QString& windowClass);
// Firefox's window classes, in any case.
bool isFirefox(const QString& windowClass);
// The window class a description's window goes by: the window list's, else the overlay's name.
QString ownerOf(const ScrollingCaptureDescription& description);
// The address of the page an area shows: its web document child's, else empty.
QString webAddressOfArea(Platform::Accessibility::AccessibilityService& service,
                         const Platform::Accessibility::Element& area);
std::shared_ptr<BaseScrollingCaptureCreator>
creatorForDescription(const ScrollingCaptureDescription& description,
                      GenericScrollingCapturer::Environment accessible,
                      WheelScrollingCapturer::Environment wheel);
} // namespace ScrollingCaptureFactory
