#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>

class SelectionPostController;
class RegionSelectionHelpWindow;

// The settings of one selection run, shared by the controller, the selector and every view:
// a change made by one of them is seen by all at once.
class CaptureOptions {
public:
    bool captureCursor = false;
    bool startWithWebcam = false;
    bool muted = false;
    bool systemAudioEnabled = false;
    bool systemAudioInstalled = false;
    bool showAudioStatus = false;
    bool videoMode = true;
    bool autoStartVideoRecording = false;
    bool showScrollButtons = false;
    bool showFullScreenButton = false;
    bool showMagnifier = false;
    bool doPostSelection = false;
    bool showCursor = false;
    bool showReadyToRecordView = true;
    bool allowToggleAspectGuides = false;
    bool shouldCaptureSurroundingMenus = false;
    bool allowMultipleSelections = false;
    bool allowAspectRatioLocking = true;
    bool disableSubWindowSelection = false;
    bool showDimensionsInPoints = false;
    bool panoramicMode = false;
    float selectionLineWidth = 4.0f;
    qint32 magnifierImage = 0;
    qint32 controlPointImage = 0;
    QColor crosshairColor = Qt::red;
    QColor selectionColor = Qt::red;
    SelectionPostController* postController = nullptr;
    // Keeps the post-selection panel of this capture as long as its options live.
    std::shared_ptr<SelectionPostController> postControllerOwner;
    RegionSelectionHelpWindow* helpWindowController = nullptr;
    // Keeps the help window of this capture as long as its options live.
    std::shared_ptr<RegionSelectionHelpWindow> helpWindowOwner;
    QString audioID;
    QString stopHotkey;
    QString audioName;
    QSizeF postControllerSizeOffset{0, 0};

    // Held while the help text reads the modes.
    std::recursive_mutex lock;
};

using CaptureOptionsRef = std::shared_ptr<CaptureOptions>;

// The window shown next to the selection during the post-selection step.
class SelectionPostController {
public:
    virtual ~SelectionPostController() = default;
    virtual void setDelegate(class PostSelectionDelegate* delegate) = 0;
    virtual QRectF windowFrame() const = 0; // y-up global points
    virtual void setWindowFrame(const QRectF& frame, bool display, bool animate) = 0;
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Raised above the overlay windows.
    virtual void raiseAboveOverlay() = 0;
    virtual void willShowWindow() {}
    virtual void willHideWindow() {}
    // A key the selection got while the panel shows (macOS key codes); true when the panel
    // used it.
    virtual bool keyDown(int keyCode) {
        (void)keyCode;
        return false;
    }
};

class RegionSelectionHelpWindow {
public:
    virtual ~RegionSelectionHelpWindow() = default;
    virtual void expandHelp(bool expand) = 0;
    virtual void captureGuidesToggled(bool) {}
    virtual QSizeF contentSize() const = 0;
    virtual QRectF windowFrame() const = 0;
    virtual void setWindowFrame(const QRectF& frame, bool animate) = 0;
    virtual void orderFront() = 0;
    virtual void close() = 0;
};
