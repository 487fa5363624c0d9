#pragma once

#include "Common/VistrelCommon/Devices/AudioLevelProtocol.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/Recording/Panels/AudioSourceToggle.h"
#include "VistrelCapHelper/Recording/Panels/DimensionsController.h"
#include "VistrelCapHelper/Recording/RecordingControls.h"

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class AudioLevelMonitor;
class AudioDeviceListController;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class VTToolTipView;
class VistrelLevelIndicator;

// The panel beside a video selection: the size fields under the video rule, the preset sizes,
// Record, Restart and Cancel, the microphone with its mute toggle and live meter, and the
// system-audio toggle. Record finishes the selection; the recording then starts.
class VideoSelectionViewController : public DimensionsController, public VideoSelectionPanel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMeterPeriod{50};
    static constexpr std::chrono::milliseconds kMeterStartDelay{500};
    static constexpr double kMinimumLevel = -60; // dBFS
    static constexpr double kMaximumLevel = 0;
    // The panel's fixed places, in its own pixels.
    static constexpr QSize kPanelSize{380, 104};
    static constexpr QRect kDimensionsFrame{10, 8, 136, 24};
    static constexpr QRect kCancelFrame{10, 72, 80, 24};
    static constexpr QRect kRedoFrame{96, 72, 80, 24};
    static constexpr QRect kRecordFrame{290, 72, 80, 24};

    // `audioID` is kept only while that microphone is connected.
    explicit VideoSelectionViewController(const QString& audioID,
                                          QList<Platform::ScreenInfo> screens = {},
                                          Platform::Clock& clock = Platform::Clock::system(),
                                          QWidget* parent = nullptr);
    ~VideoSelectionViewController() override;

    void setupInitialState() override;
    void countDownStarted() override;
    void pressedRecord() override;
    virtual void pressedRedo();
    virtual void pressedCancel();
    void presetSelected(const QString& label);
    QStringList presetSizes() const;
    void micSelected(const QString& uniqueID);
    void updateAudioLevel();
    // Where the meters read their levels; the panel's own monitor when none.
    void setAudioLevelDelegate(AudioLevelProtocol* source) { m_audioLevelDelegate = source; }
    AudioLevelProtocol* audioLevelDelegate() const;
    std::optional<QString> audioID() const { return m_audioID; }
    double audioLevel() const { return m_audioLevel; }
    // Set when the panel was reached from the image-or-video choice: Restart goes back there.
    void setCaptureChoicePanel(SelectionPostController* choice) { m_choice = choice; }

    QPushButton* recordButton() const { return m_recordButton; }
    QPushButton* redoButton() const { return m_redoButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QLabel* counterLabel() const { return m_counterLabel; }
    VistrelLevelIndicator* systemAudioLevelIndicator() const { return m_systemAudioLevelIndicator; }
    AudioSourceToggle* muteToggleButton() const { return m_muteToggle; }
    AudioSourceToggle* systemAudioButton() const { return m_systemAudioButton; }
    QComboBox* audioPopup() const { return m_audioPopup; }
    QComboBox* presetsPopup() const { return m_presetsPopup; }
    VistrelLevelIndicator* audioLevelIndicator() const { return m_audioLevelIndicator; }
    VTToolTipView* toolTipView() const { return m_toolTips; }
    QString muteToolTip() const;
    QString systemAudioToolTip() const;
    bool isMeterRunning() const { return m_meterTimer.isActive(); }

    void willShowWindow() override;
    void willHideWindow() override;
    // Gone with its tooltips and meter, also when the selection closes it without a hide.
    void orderOut() override;

private:
    void muteChanged();
    void systemAudioChanged();
    void startAudioMonitoring();
    void stopMeter();
    void fillMicrophones();

    Platform::Clock& m_clock;
    std::optional<QString> m_audioID;
    std::unique_ptr<AudioLevelMonitor> m_defaultAudioLevelMonitor;
    AudioLevelProtocol* m_audioLevelDelegate = nullptr;
    std::unique_ptr<AudioDeviceListController> m_audioDeviceListController;
    SelectionPostController* m_choice = nullptr;
    VTToolTipView* m_toolTips = nullptr;
    QPushButton* m_recordButton = nullptr;
    QPushButton* m_redoButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_counterLabel = nullptr;
    QComboBox* m_audioPopup = nullptr;
    QComboBox* m_presetsPopup = nullptr;
    AudioSourceToggle* m_muteToggle = nullptr;
    AudioSourceToggle* m_systemAudioButton = nullptr;
    VistrelLevelIndicator* m_audioLevelIndicator = nullptr;
    VistrelLevelIndicator* m_systemAudioLevelIndicator = nullptr;
    Platform::Timer m_meterTimer;
    Platform::Timer m_meterStart;
    double m_audioLevel = kMinimumLevel;
    Platform::ObserverToken m_muteObserver;
    Platform::ObserverToken m_systemAudioObserver;
    bool m_updatingControls = false;
};
