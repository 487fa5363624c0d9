#pragma once

#include "Platform/Desktop/Screens.h"

#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QToolButton;

// What the corner panel asks of the recording controls it stands in for.
class FullscreenRecordingControlsDelegate {
public:
    virtual ~FullscreenRecordingControlsDelegate() = default;
    virtual void fullscreenControlsPausePressed() = 0;
    virtual void fullscreenControlsToggleWebcam() = 0;
    // The camera switch's picture for the state now.
    virtual QIcon fullscreenControlsWebcamButtonImage() const = 0;
};

// The small panel in the lower right corner of the main screen that stands in for the
// recording controls when the recording leaves no screen free for them: Pause and the camera
// switch, faint until the pointer is over it. Frames are y-up points.
class FullscreenRecordingControlsWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr double kInset = 15;
    static constexpr double kFaintAlpha = 0.2;
    static constexpr int kWebcamButtonWidth = 32;
    static constexpr QSize kButtonSize{32, 32};
    static constexpr QSize kPauseButtonSize{60, 32};

    explicit FullscreenRecordingControlsWindowController(
        FullscreenRecordingControlsDelegate* delegate);
    ~FullscreenRecordingControlsWindowController() override;

    // Takes the camera picture from the delegate, stands in the screen's corner and shows.
    void displayOnScreen(const Platform::ScreenInfo& screen);
    void hide();
    // The panel's origin on `screen`: 15 points in from its right edge and above its bottom.
    QPointF locationOnScreen(const Platform::ScreenInfo& screen) const;
    bool pauseHidden() const { return m_pauseHidden; }
    void setPauseHidden(bool hidden);
    bool webcamButtonHidden() const { return m_webcamButtonHidden; }
    void setWebcamButtonHidden(bool hidden);
    void setWebcamButtonImage(const QIcon& image);
    void updateWebcamButtonTooltipForStatus(bool cameraShown);
    QRectF windowFrame() const;

    QToolButton* pauseButton() const { return m_pauseButton; }
    QToolButton* webcamButton() const { return m_webcamButton; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void relayout();

    FullscreenRecordingControlsDelegate* m_delegate;
    QToolButton* m_pauseButton = nullptr;
    QToolButton* m_webcamButton = nullptr;
    bool m_pauseHidden = true;
    bool m_webcamButtonHidden = false;
    std::optional<Platform::ScreenInfo> m_screen;
};
