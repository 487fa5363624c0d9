#pragma once

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Libraries/KRVRegionSelection/CaptureOptions.h"
#include "Libraries/KRVScrollingCapture/ScrollingStitch.h"
#include "Platform/Core/Clock.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Graphics/Bitmap.h"

#include <QList>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class PostSelectionDelegate;
class QLabel;
class QPushButton;
class ScrollingProgressWindow;
class VideoFrameWindow;
class VistrelSimpleBorderlessWindow;

// The panoramic HUD beside a selected rectangle and its capture loop: the person scrolls any
// program by hand inside the rectangle, five frames a second go to the stitching framework,
// whose live preview shows beside the HUD, and Stop stitches them into one picture.
//
// X11 cannot keep a window out of a grab, so the HUD, its preview and the frame around the
// rectangle are always placed outside it; where no screen leaves room beside the rectangle,
// the HUD and the preview are unmapped for each grab and mapped again after it.
//
// Main thread, but for the stitch, which runs on the global queue and reports its progress
// from there.
class PanoramicScrollingViewController
    : public QWidget,
      public SelectionPostController,
      public std::enable_shared_from_this<PanoramicScrollingViewController> {
public:
    struct Environment {
        // The ticks; the system's clock when null.
        Platform::Clock* clock = nullptr;
        // The screens; the desktop's when empty.
        QList<Platform::ScreenInfo> screens;
        // The live picture of a rectangle (y-up points) at one scale; a null bitmap skips the
        // tick. Without it no frame is taken.
        std::function<Platform::Bitmap(const QRectF&)> imageFromScreensRect;
        ScrollingStitch::FrameStore frameStore = ScrollingStitch::FrameStore::Spill;
    };

    static constexpr double kFps = 5.0;
    static constexpr QSize kHUDSize{360, 64};
    static constexpr double kPreviewSide = 200;
    static constexpr double kPreviewGap = 15;

    static std::shared_ptr<PanoramicScrollingViewController> create(Environment environment);
    ~PanoramicScrollingViewController() override;

    // SelectionPostController. The button's first press completes the selection.
    void setDelegate(PostSelectionDelegate* delegate) override;
    QRectF windowFrame() const override;
    // Kept outside the selected rectangle wherever a screen leaves room.
    void setWindowFrame(const QRectF& frame, bool display, bool animate) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void raiseAboveOverlay() override;
    bool keyDown(int keyCode) override;

    // Starts grabbing the delegate's rectangle; a second call only restyles the HUD.
    void beginScrollingCapture();
    // Stop: the frames are stitched under the progress window; before any frame, a cancel.
    void endScrollingCapture();
    void cancelScrollingCapture();
    // Ends everything without a capture and cancels the selection.
    void cancel();
    // One tick: the rectangle's picture to the stitcher, its preview into the preview window.
    void takeImageCapture();
    void showPreviewWindow();
    // Whether the HUD lies over the rectangle (it is then unmapped for each grab).
    void refreshWindowVisibility();

    // Where the selection's capture goes once stitched (the capture controller's hand-off);
    // called on the main queue with captureInfo.
    void
    setCaptureFinished(std::function<void(const std::shared_ptr<VistrelImageCapture>&)> finished) {
        m_captureFinished = std::move(finished);
    }
    const std::shared_ptr<VistrelImageCapture>& captureInfo() const { return m_captureInfo; }
    // The rectangle the frames are taken of (y-up points), in place of the selection's current
    // one; the capture controller gives it the completed selection's.
    void setSelectionRect(const QRectF& rect) { m_selectionRect = rect; }
    QRectF selectionRect() const;
    // Where the frames come from, in place of the one the HUD was made with.
    void setImageFromScreensRect(std::function<Platform::Bitmap(const QRectF&)> grab) {
        m_environment.imageFromScreensRect = std::move(grab);
    }

    bool capturing() const { return m_capturing; }
    // Stop was pressed and the stitch has not ended yet.
    bool stitching() const { return m_stitching; }
    double scale() const { return m_scale; }
    bool continueScrolling() const;
    void setContinueScrolling(bool value);
    bool continueStitching() const;
    void setContinueStitching(bool value);
    int currentProgress() const;
    // From the stitching work: the value is passed to the progress window on the main queue,
    // and a Cancel pressed there stops the stitch.
    void setCurrentProgress(int percent);

    // The backing scale of the screens under `rect`: the first one's, 1 when they differ, 0
    // when no screen lies under it.
    static double scaleForRect(const QRectF& rect, const QList<Platform::ScreenInfo>& screens);
    // The preview beside the HUD (y-up points): 15 points right of it with the tops aligned,
    // or 15 points left of it when that would pass the right edge of the HUD's screen.
    static QRectF previewFrameForHUD(const QRectF& hud, const QList<Platform::ScreenInfo>& screens);
    // The HUD's place: `proposed` when it and its preview stay off `selection`, else the first
    // place below, above, right or left of it on a screen that keeps both off; none when no
    // screen leaves room.
    static std::optional<QRectF> placeOutside(const QRectF& proposed, const QRectF& selection,
                                              const QList<Platform::ScreenInfo>& screens);

    QPushButton* startStopButton() const { return m_startStopButton; }
    QLabel* informativeLabel() const { return m_informativeLabel; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QWidget* previewWindow() const;
    QLabel* previewView() const { return m_previewView; }
    ScrollingProgressWindow* progressWindow() const { return m_progressWindow.get(); }
    VideoFrameWindow* videoFrameWindow() const { return m_videoFrameWindow.get(); }
    const std::shared_ptr<ScrollingStitch>& scrollingCapture() const { return m_scrollingCapture; }
    // The HUD and the preview leave the screen for each grab.
    bool hidesForGrabs() const { return m_hidesForGrabs; }

private:
    class Progress;
    explicit PanoramicScrollingViewController(Environment environment);
    const QList<Platform::ScreenInfo>& screens() const;
    Platform::Clock& clock() const;
    void wireButtons();
    void styleButton(const QColor& background, const QColor& pressed);
    void stopFramesAndHide();
    void stitchFinished(const Platform::Bitmap& result);

    Environment m_environment;
    QList<Platform::ScreenInfo> m_screens;
    std::shared_ptr<Progress> m_progress;
    bool m_capturing = false;
    double m_fps = kFps;
    double m_scale = 0;
    PostSelectionDelegate* m_delegate = nullptr;
    std::shared_ptr<VistrelImageCapture> m_captureInfo;
    Platform::Timer m_imageOutputTimer;
    QPushButton* m_startStopButton = nullptr;
    QLabel* m_informativeLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
    std::unique_ptr<ScrollingProgressWindow> m_progressWindow;
    QLabel* m_previewView = nullptr;
    std::unique_ptr<VistrelSimpleBorderlessWindow> m_videoPreviewWindow;
    std::unique_ptr<VideoFrameWindow> m_videoFrameWindow;
    std::shared_ptr<ScrollingStitch> m_scrollingCapture;
    bool m_hidesForGrabs = false;
    // The HUD's place (y-up points) once given.
    std::optional<QRectF> m_frame;
    std::optional<QRectF> m_selectionRect;
    bool m_stitching = false;
    std::function<void(const std::shared_ptr<VistrelImageCapture>&)> m_captureFinished;
};
