#pragma once

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Graphics/Bitmap.h"
#include "VistrelCapHelper/Recording/VideoRecordingController.h"
#include "VistrelCapHelper/WheelScrollingCapturer.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class OverlayHost;
class BaseScrollingCaptureCreator;
class ScrollingProgressWindowController;
class ClickStopperWindows;
class PanoramicScrollingViewController;
namespace Platform::Display {
class ScreenGrabber;
}

// What a capture reports back, once.
class CaptureStatusListener {
public:
    virtual ~CaptureStatusListener() = default;
    virtual void captureCancelled() = 0;
    // `cursor` is the chunk of the pointer when the capture has one.
    virtual void captureFinished(const std::shared_ptr<VistrelImageCapture>& capture,
                                 const CaptureChunkRef& cursor) = 0;
    virtual void captureFailed(const QString& reason, const QString& title) = 0;
    virtual void showAccessibilityPrompt() {}
    // A recording with a length above zero ended.
    virtual void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) {
        (void)capture;
    }
    virtual void videoRecordingStarted() {}
    virtual void videoRecordingStopped() {}
    virtual void videoRecordingWindowSwitched() {}
    // The person chose a panoramic capture in place of this one: this capture ends, and the
    // listener starts the panoramic one. A listener without panoramic captures hears a cancel.
    virtual void startPanoramicCapture() { captureCancelled(); }
};

// Where a capture controller finds its desktop.
struct CaptureControllerEnvironment {
    // The overlay's desktop; the real one when null.
    OverlayHost* host = nullptr;
    // The screens; the desktop's when empty.
    QList<Platform::ScreenInfo> screens;
    RegionSelectorController::Sources sources;
    // The pointer in y-up points; the overlay host's when null.
    std::function<QPointF()> pointerLocation;
    // The pointer's picture and its hot spot in points; the desktop's when null.
    std::function<QImage(QPointF* hotSpot)> cursorImage;
    // Other programs' accessibility trees, for scrolling areas; the desktop's when null.
    Platform::Accessibility::AccessibilityService* accessibility = nullptr;
    // What scrolling captures scroll and grab with; the desktop's where unset.
    WheelScrollingCapturer::Environment scrolling;
    // The live picture of a rectangle (y-up points) for the frames of a panoramic capture and
    // a menu capture's opener; grabbed from the screens when null.
    std::function<Platform::Bitmap(const QRectF&)> liveScreenPicture;
    // The recorder and the panels of a recording; the real ones where unset.
    VideoRecordingEnvironment recording;
};

// Runs one capture: opens the selection overlay in the wanted mode (or takes the full
// screen), turns the answer into pixels from the screen as it was when the capture began,
// adds the cursor and the window's details, and reports one outcome to its listener.
class CaptureController : public SelectionStatusListenerProtocol, private VideoRecordingListener {
public:
    using Environment = CaptureControllerEnvironment;

    CaptureController(CaptureStatusListener* listener, CaptureOptionsRef options,
                      Environment environment = {});
    ~CaptureController() override;

    // Each answers false when nothing could be opened; the listener has then been told.
    bool startSelectingRegion();
    // The window picker; the chosen window's own picture becomes the capture.
    bool startPickingWindow();
    // Takes the menus open now: each menu window's own picture where it is, back-most first,
    // with the menu-bar item or button that opened them, on transparency.
    void startMenuCapture();
    static QString menuFailedTitle();
    static QString noMenusText();
    bool startFullScreenCapture();
    bool startRepeatCapture(const QList<QRectF>& rects);
    void cleanUp();

    // The picture of a rectangle (y-up points) composed from the screens as they were when
    // the selection opened, at one scale: the screens' own when they share one, else 1.
    // Asked for an `opaque` picture, where the screens are opaque throughout and cover the whole
    // rectangle pixel for pixel, it is Format_RGB32: its reader knows it is opaque without
    // looking at each pixel.
    Platform::Bitmap imageFromScreensRect(const QRectF& rect) const;
    static Platform::Bitmap imageFromScreensRect(const QRectF& rect,
                                                 const QList<Platform::ScreenInfo>& screens,
                                                 const QList<QImage>& screenImages,
                                                 bool opaque = false);

    // The same picture taken from the screens now: one grab of the rectangle's native pixels,
    // brought to the one scale only where the screens under it differ. Opaque grabs come as
    // Format_RGB32. Null when nothing can be grabbed.
    // `from` grabs in place of the process's current grabber (a desktop's screen-cast stream).
    static Platform::Bitmap
    liveImageFromScreensRect(const QRectF& rect, const QList<Platform::ScreenInfo>& screens,
                             Platform::Display::ScreenGrabber* from = nullptr);

    // A panoramic selection completed: its HUD's capture becomes this capture and its frames
    // begin.
    void startPanoramicInRect(const QRectF& rect);
    // Turns the running selection into a panoramic capture of its rectangle at once.
    void initiatePanoramicCapture();
    PanoramicScrollingViewController* panoramicController() const { return m_panoramic.get(); }

    // Screen pictures for the overlay from one grab of all screens.
    static std::function<QImage(const QRectF&)>
    oneGrabForAllScreens(const QList<Platform::ScreenInfo>& screens);

    // Rectangles that enclose another come before it, so the enclosed ones lie on top.
    static QList<QRectF> orderedRectsByZOrder(const QList<QRectF>& rects);

    void captureCursor();
    const QList<Platform::ScreenInfo>& screens() const { return m_screens; }
    const CaptureOptionsRef& options() const { return m_options; }
    RegionSelectorController* regionSelectorController() const { return m_selection.get(); }

    // SelectionStatusListenerProtocol
    void selectionFinished(const QRectF& rect) override;
    void selectionCancelled() override;
    void selectionFailedWithError(const Platform::Error& error) override;
    bool selectWindowId(qint32 windowID) override;
    bool selectScreen(quint64 index) override;
    bool showAccessibilityPrompt() override;
    bool selectRects(const QList<QRectF>& rects) override;
    bool selectMenus(const QList<MenuRef>& menus) override;
    bool selectScrollingWindowId(qint32 windowID, const AccessibilityElementRef& area,
                                 qint32 direction) override;

    // The recording of a video capture once its rectangle is chosen; null before.
    VideoRecordingController* recording() const { return m_recording.get(); }
    bool isRecording() const { return m_recording && m_recording->isRecording(); }
    bool isVideoRecordingActive() const {
        return m_recording && m_recording->isVideoRecordingActive();
    }

    // The scrolling capture running now, for its stop and cancel; null when none runs.
    BaseScrollingCaptureCreator* currentScrollingCapture() const {
        return m_scrollingCreator.get();
    }
    ScrollingProgressWindowController* scrollingProgressWindowController() const {
        return m_progress.get();
    }

    // The alert of a Firefox window the wheel does not scroll, not yet shown: its buttons
    // "Start Panoramic Capture", "Cancel" and "Learn More".
    static Platform::Alert setupFirefoxPanoramicAlert();

    static QString zeroSizeText();
    static QString noScreenText();
    static QString failedTitle();

private:
    // Records `rect` (y-up points) instead of taking its picture.
    void videoCaptureRect(const QRectF& rect, double scale);
    // VideoRecordingListener
    void videoRecordingStarted() override;
    void videoRecordingStopped() override;
    void videoRecordingWindowSwitched() override;
    void videoCaptureFinished(const std::shared_ptr<VistrelVideoCapture>& capture) override;
    void videoRecordingCancelled() override;
    void videoRecordingFailed(const QString& reason, const QString& title) override;
    void videoRecordingRestartSelection(const QRectF& rect) override;

    void captureRect(const QRectF& rect);
    void captureWindowId(qint32 windowID);
    void captureScreen(quint64 index);
    void captureRects(const QList<QRectF>& rects);
    void captureMenus(const QList<MenuRef>& menus);
    void captureScrolling(qint32 windowID, const AccessibilityElementRef& area, qint32 direction);
    void finishScrolling(const Platform::Bitmap& image, const WindowInfoRef& window,
                         const QRectF& area, const QString& webURL);
    // `wheelPoint` in Qt's coordinates: the window stays off it.
    void showProgressWindowForTargetFrame(const QRectF& frame, const QPointF& wheelPoint);
    void hideProgressWindow();
    void updateToProcessingStatus();
    void scrollingCancelled();
    void scrollingStopped();
    // A Firefox window the wheel cannot scroll: the alert the first time, a panoramic capture
    // straight away after that.
    void offerPanoramicCaptureForFirefox();
    void beginPanoramic(PanoramicScrollingViewController& panoramic, const QRectF& rect);
    void startPanoramicCaptureInstead();
    void addCursorForCaptureRect(const QRectF& rect);
    void recordMetadataFromRect(const QRectF& rect);
    void recordMetadataFromWindow(const WindowInfo* window);
    void addChunk(const Platform::Bitmap& image, const QPointF& origin);
    void finish();
    void fail(const QString& reason, const QString& title);
    double scaleForRect(const QRectF& rect) const;
    const QList<QImage>& frozenImages() const;

    CaptureStatusListener* m_listener;
    CaptureOptionsRef m_options;
    Environment m_environment;
    std::unique_ptr<OverlayHost> m_ownHost;
    std::unique_ptr<RegionSelectorController> m_selection;
    QList<Platform::ScreenInfo> m_screens;
    QList<QImage> m_fullScreenImages; // taken here when no overlay took them
    std::shared_ptr<VistrelImageCapture> m_current;
    CaptureChunkRef m_cursorChunk;
    std::optional<Platform::Bitmap> m_cursorImage;
    QPointF m_cursorLocation;
    bool m_reported = false;
    std::shared_ptr<BaseScrollingCaptureCreator> m_scrollingCreator;
    std::unique_ptr<ScrollingProgressWindowController> m_progress;
    std::unique_ptr<ClickStopperWindows> m_shields;
    std::vector<Platform::ObserverToken> m_scrollingObservers;
    std::unique_ptr<VideoRecordingController> m_recording;
    std::shared_ptr<PanoramicScrollingViewController> m_panoramic;
    // The recording is of a dragged region, whose window the finished movie names.
    bool m_recordingRegion = false;
    // Work queued for later turns (the Firefox alert) does nothing once the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
