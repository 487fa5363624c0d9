#pragma once

#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfileDevicePane.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"

#include <memory>

class AudioLevelMonitor;

class MicrophoneContentViewControllerDelegate {
public:
    virtual ~MicrophoneContentViewControllerDelegate() = default;
    virtual void microphoneEnabledStateChanged(bool on) = 0;
};

// The microphone pane of the Video tab: whether a video records the microphone, and which
// microphone (kept in the shared preferences through the microphone list), with a meter of
// the chosen microphone's level while the pane's pop-over shows.
class CaptureProfileMicrophoneViewController : public CaptureProfileDevicePane {
    Q_OBJECT
public:
    static constexpr double kMinimumLevel = -60; // dBFS
    static constexpr double kMaximumLevel = 0;

    explicit CaptureProfileMicrophoneViewController(
        const CaptureProfileRef& profile, QWidget* parent = nullptr,
        Platform::Clock& clock = Platform::Clock::system());
    ~CaptureProfileMicrophoneViewController() override;

    void setDelegate(MicrophoneContentViewControllerDelegate* delegate) { m_delegate = delegate; }
    AudioDeviceListController* deviceListController();

    // The meter runs from the first to the second; levels come every 0.05 s.
    void prepareToShow();
    void prepareToHide();
    VistrelLevelIndicator* levelIndicator() const { return m_levelIndicator; }

    void updateUI();
    bool hasMicrophone();
    void updateDevicesWithNotification();
    void updateCaptureDeviceInputWithDeviceId(const QString& uniqueID);

protected:
    void deviceChosen(const QString& uniqueID) override;
    void switchChanged() override;

private:
    std::optional<QString> currentId();

    Platform::Clock& m_clock;

    std::unique_ptr<AudioDeviceListController> m_deviceList;
    MicrophoneContentViewControllerDelegate* m_delegate = nullptr;
    Platform::ObserverToken m_deviceObservation;
    QPointer<VistrelLevelIndicator> m_levelIndicator;
    std::unique_ptr<AudioLevelMonitor> m_levelMonitor;
    Platform::Timer m_levelTimer;
};
