#pragma once

#include "VistrelCapHelper/Recording/Panels/DimensionsController.h"
#include "VistrelCapHelper/Recording/Panels/PanoramicOnboardingViewController.h"

#include <functional>
#include <memory>

class QPushButton;
class VTToolTipView;
class VideoSelectionViewController;

// The panel beside an All-in-One selection: its size, and whether it becomes an image, a video
// or a panoramic capture; Return takes the image. From its second showing a hint points at the
// Panoramic button until panoramic capture was chosen once or the hint dismissed.
class CaptureChoiceController : public DimensionsController {
    Q_OBJECT
public:
    static constexpr QSize kPanelSize{366, 72};
    static constexpr QRect kDimensionsFrame{10, 8, 136, 24};
    static constexpr QRect kImageFrame{10, 40, 80, 24};
    static constexpr QRect kVideoFrame{96, 40, 80, 24};
    static constexpr QRect kPanoramicFrame{182, 40, 80, 24};

    // Makes the panel that takes over when panoramic is chosen (the panoramic capture's own,
    // with its Start and Stop). Without one, the choice ends this selection and the executor
    // starts its panoramic capture.
    using PanoramicPanelMaker = std::function<std::shared_ptr<SelectionPostController>()>;
    static void setPanoramicPanelMaker(PanoramicPanelMaker maker);

    CaptureChoiceController(QList<Platform::ScreenInfo> screens = {}, QWidget* parent = nullptr);
    ~CaptureChoiceController() override;

    void chooseImage();
    void chooseVideo();
    // The first time (until "userHasUsedPanoramic") the panoramic tutorial comes first, the
    // panel hidden under it: going on starts the panoramic capture, cancelling it cancels the
    // selection.
    void choosePanoramic();
    void pressedRedo();
    void pressedCancel();
    QStringList presetSizes() const;
    // The panoramic hint is due: automatic onboarding on, panoramic never used nor its hint
    // seen, and the panel shown before.
    static bool shouldShowOnboarding();
    // At each showing: the hint when it is due, and one more showing counted.
    void showOnboarding();
    // The hint is seen for good.
    static void didShowOnboarding();
    VideoSelectionViewController* videoSelectionController() const { return m_video.get(); }
    QPushButton* imageButton() const { return m_imageButton; }
    QPushButton* videoButton() const { return m_videoButton; }
    QPushButton* panoramicButton() const { return m_panoramicButton; }
    SelectionPostController* panoramicScrollingController() const { return m_panoramic.get(); }
    // The hint while it shows.
    PanoramicOnboardingViewController* panoramicOnboardingController() const {
        return m_onboarding;
    }

    void willShowWindow() override;
    void willHideWindow() override;
    bool keyDown(int keyCode) override;

private:
    void startPanoramic();

    std::unique_ptr<VideoSelectionViewController> m_video;
    std::shared_ptr<SelectionPostController> m_panoramic;
    QPointer<PanoramicOnboardingViewController> m_onboarding;
    VTToolTipView* m_toolTips = nullptr;
    QPushButton* m_imageButton = nullptr;
    QPushButton* m_videoButton = nullptr;
    QPushButton* m_panoramicButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
