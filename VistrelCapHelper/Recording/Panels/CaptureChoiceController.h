#pragma once

#include "VistrelCapHelper/Recording/Panels/DimensionsController.h"

#include <memory>

class QPushButton;
class VTToolTipView;
class VideoSelectionViewController;

// The panel beside an All-in-One selection: its size, and whether it becomes an image or a
// video; Return takes the image. The panoramic choice is not offered.
class CaptureChoiceController : public DimensionsController {
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{280, 72};
    static constexpr QRect kImageFrame{10, 40, 80, 24};
    static constexpr QRect kVideoFrame{96, 40, 80, 24};

    CaptureChoiceController(QList<Platform::ScreenInfo> screens = {}, QWidget* parent = nullptr);
    ~CaptureChoiceController() override;

    void chooseImage();
    void chooseVideo();
    void pressedRedo();
    void pressedCancel();
    QStringList presetSizes() const;
    // The panoramic hint is due: automatic onboarding on, panoramic never used nor its hint
    // seen, and the panel shown before.
    static bool shouldShowOnboarding();
    VideoSelectionViewController* videoSelectionController() const { return m_video.get(); }
    QPushButton* imageButton() const { return m_imageButton; }
    QPushButton* videoButton() const { return m_videoButton; }

    void willShowWindow() override;
    void willHideWindow() override;
    bool keyDown(int keyCode) override;

private:
    std::unique_ptr<VideoSelectionViewController> m_video;
    VTToolTipView* m_toolTips = nullptr;
    QPushButton* m_imageButton = nullptr;
    QPushButton* m_videoButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
