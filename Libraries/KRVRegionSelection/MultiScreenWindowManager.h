#pragma once

#include "Libraries/KRVRegionSelection/RegionSelectorView.h"
#include "Libraries/KRVRegionSelection/SelectorEvent.h"
#include "Platform/Accessibility/AccessibilityService.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <memory>
#include <vector>

// Where overlay events go: the overlay windows hand every mouse and key event to it.
class OverlayEventSink {
public:
    virtual ~OverlayEventSink() = default;
    virtual void overlayMouseDown(const SelectorEvent& event) = 0;
    virtual void overlayMouseDragged(const SelectorEvent& event) = 0;
    virtual void overlayMouseUp(const SelectorEvent& event) = 0;
    virtual void overlayRightMouseUp(const SelectorEvent& event) = 0;
    virtual void overlayKeyDown(const SelectorEvent& event) = 0;
    virtual void overlayFlagsChanged(const SelectorEvent& event) = 0;
};

// One borderless window covering one screen above everything, painting its view.
class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;
    virtual QRectF frame() const = 0; // y-up global points
    virtual void makeKeyAndOrderFront() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;
};

// Pointer shapes the selector asks for; the system pointer is hidden while the crosshair shows.
enum class PointerShape { Arrow, PointingHand, OpenHand, ClosedHand, Hidden };

// The desktop as the overlay needs it: windows, the pointer and the input grab. The real one
// makes override-redirect Qt windows and grabs through the display layer; tests record.
class OverlayHost {
public:
    virtual ~OverlayHost() = default;
    virtual std::unique_ptr<OverlayWindow> createWindow(const QRectF& frame, OverlayView* view,
                                                        OverlayEventSink* sink) = 0;
    virtual QPointF pointerLocation() const = 0; // y-up global points
    virtual void warpPointer(const QPointF& location) = 0;
    // Keyboard and pointer for the overlay; false with an error when the desktop refuses.
    virtual bool grabInput(OverlayWindow* window, Platform::Error* error) = 0;
    virtual void releaseInput() = 0;
    virtual bool holdsInput() const = 0;
    // Called on every poll so a watchdog can tell a live selection from a stuck one.
    virtual void inputHeartbeat() {}
    virtual void setPointerShape(PointerShape shape) = 0;
};

// Hides the system pointer while the crosshair stands in for it; requests never pile up.
class CursorHider {
public:
    static void hide(OverlayHost& host);
    static void unhide(OverlayHost& host);
    static bool isHidden();
};

// One overlay window and view per screen, the 50 ms pointer poll, and the way events reach
// the selector. Every event and poll runs guarded: a failure inside closes the overlay and
// releases the grabs before it is reported (handleInternalFailure).
class MultiScreenWindowManager : public OverlayEventSink {
public:
    struct Environment {
        Platform::Clock* clock = nullptr;    // Clock::system() when null
        OverlayHost* host = nullptr;         // required
        QList<Platform::ScreenInfo> screens; // Screens::all() when empty and useSystemScreens
        bool useSystemScreens = true;
        // Other programs' trees, for scrolling areas under the pointer; none finds none.
        Platform::Accessibility::AccessibilityService* accessibility = nullptr;
    };

    // Makes the view of one screen's window from that screen's frame (y-up global points).
    using ViewFactory = std::function<std::unique_ptr<OverlayView>(const QRectF& frame)>;

    // With no factory every window shows a region selector view (`views()`); with one, the
    // factory's views (`overlayViews()`).
    MultiScreenWindowManager(CaptureOptionsRef options, const Environment& environment,
                             const ViewFactory& viewFactory = {});
    ~MultiScreenWindowManager() override;

    static constexpr std::chrono::milliseconds kPollInterval{50};

    const std::vector<std::unique_ptr<OverlayWindow>>& windows() const { return m_windows; }
    const std::vector<std::unique_ptr<RegionSelectorView>>& views() const { return m_views; }
    const std::vector<std::unique_ptr<OverlayView>>& overlayViews() const { return m_overlayViews; }
    const QList<Platform::ScreenInfo>& screens() const { return m_screens; }
    qint32 displayDebugMode() const { return m_displayDebugMode; }

    void showWindows();
    void closeWindows();
    bool windowsIgnoresMouseEvents() const;
    void setWindowsIgnoresMouseEvents(bool ignores);
    void startPollingMouseLocation();
    void stopPollingMouseLocation();
    bool isPolling() const { return m_pollTimer.isActive(); }
    void pollMouse();

    QPointF currentMouseLocation() const { return m_ptCurrentMouseLocation; }
    void setLastMouseLocation(const QPointF& p) { m_ptLastMouseLocation = p; }

    // Runs `step`; a throw closes the overlay and goes to handleInternalFailure.
    void guarded(const std::function<void()>& step);
    // A hook run before every event and poll, for drills of failures inside the selector.
    void setFailureDrill(std::function<void()> drill) { m_drill = std::move(drill); }

protected:
    virtual void polledMouseLocationChangedWithPoint(const QPointF&) {}
    virtual void polledLocationUnchanged() {}
    virtual void handleInternalFailure(const QString& what);
    // Ends everything at once: poll, grab, pointer, windows.
    void tearDown();

    Platform::Clock& m_clock;
    OverlayHost& m_host;
    Platform::Accessibility::AccessibilityService* m_accessibility = nullptr;
    CaptureOptionsRef m_options;
    QList<Platform::ScreenInfo> m_screens;
    std::vector<std::unique_ptr<OverlayWindow>> m_windows;
    std::vector<std::unique_ptr<RegionSelectorView>> m_views;
    std::vector<std::unique_ptr<OverlayView>> m_overlayViews;
    QList<QRectF> m_viewFrames; // the frames of the windows, kept after they close
    QPointF m_ptLastMouseLocation;
    QPointF m_ptCurrentMouseLocation;
    qint32 m_displayDebugMode = 0;

private:
    void findWindows(const ViewFactory& viewFactory);
    Platform::Timer m_pollTimer;
    std::function<void()> m_drill;
    bool m_inFailure = false;
};
