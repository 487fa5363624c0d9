/*
 * Ties the shared device pane to the microphone: the switch writes micAudioRecording in the
 * profile, and the pop-up sets the current input of a device list made on first use. The current
 * device is read back from that list each time, so the pop-up and the meter take it from one
 * place. An observer held for the object's life refills the pop-up when devices change. The meter
 * runs apart from this, between prepareToShow and prepareToHide.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileMicrophoneViewController.h"

#include "Common/VistrelCommon/Devices/DeviceSource.h"

#include "Common/VistrelCommon/Devices/AudioLevelMonitor.h"
#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"
#include <QGridLayout>

CaptureProfileMicrophoneViewController::CaptureProfileMicrophoneViewController(
    const CaptureProfileRef& profile, QWidget* parent, Platform::Clock& clock)
    : CaptureProfileDevicePane(profile, tr("Record &Microphone"), tr("Microphone:"), parent),
      m_clock(clock) {
    setObjectName(QStringLiteral("CaptureProfileMicrophoneViewController"));
    m_levelIndicator = new VistrelLevelIndicator(this, clock);
    m_levelIndicator->setRange(kMinimumLevel, kMaximumLevel);
    m_levelIndicator->setFixedSize(200, VistrelLevelIndicator::kWarningHeight);
    // Relies on the base class having installed a grid layout that uses rows 0 and 1; the meter
    // goes in row 2, under the pop-up.
    static_cast<QGridLayout*>(layout())->addWidget(m_levelIndicator, 2, 1, Qt::AlignLeft);
    m_deviceObservation =
        DeviceSource::shared().observeDeviceChanges([this] { updateDevicesWithNotification(); });
    m_switch->setFocusPolicy(Qt::StrongFocus);
    // This builds the pop-up. Until it has run, a device change has nothing to refill.
    updateUI();
    updateUIColors();
}

CaptureProfileMicrophoneViewController::~CaptureProfileMicrophoneViewController() {
    // The timer and the observer both call back into this object, so both are stopped before its
    // members go.
    prepareToHide();
    m_deviceObservation.remove();
}

void CaptureProfileMicrophoneViewController::prepareToShow() {
    m_levelMonitor = std::make_unique<AudioLevelMonitor>(currentId());
    m_levelMonitor->startMonitoringAudioLevel();
    // The last argument makes the timer repeat, so the meter polls the peak level about 20 times a
    // second.
    m_levelTimer = m_clock.schedule(
        std::chrono::milliseconds(50),
        [this] {
            if (m_levelMonitor)
                m_levelIndicator->setDoubleValue(m_levelMonitor->peakAudioLevel());
        },
        true);
}

void CaptureProfileMicrophoneViewController::prepareToHide() {
    // The timer goes first, so no tick reads a monitor that is being stopped. The null test below
    // lets this run again, or without a prepareToShow, as the destructor may do.
    m_levelTimer.cancel();
    if (m_levelMonitor) {
        m_levelMonitor->stopMonitoringAudioLevel();
        m_levelMonitor.reset();
    }
    // Back to -60, so the next showing does not begin with an old level.
    m_levelIndicator->setDoubleValue(kMinimumLevel);
}

AudioDeviceListController* CaptureProfileMicrophoneViewController::deviceListController() {
    // Use this getter instead of m_deviceList, which is null until the first call.
    if (!m_deviceList)
        m_deviceList = std::make_unique<AudioDeviceListController>();
    return m_deviceList.get();
}

std::optional<QString> CaptureProfileMicrophoneViewController::currentId() {
    const std::optional<CaptureDevice> current = deviceListController()->currentCaptureDevice();
    return current ? std::optional(current->uniqueID) : std::nullopt;
}

void CaptureProfileMicrophoneViewController::updateUI() {
    if (m_profile)
        m_switch->setOn(m_profile->micAudioRecording);
    // A stored microphone that is gone gives way to the default one, which is stored.
    if (DeviceChoiceStore* store = DeviceChoiceStore::shared())
        if (const std::optional<QString> stored =
                store->stringForKey(AudioDeviceListController::kAudioDevice))
            deviceListController()->setCurrentAudioInput(*stored);
    // Built after the stored choice is applied, so currentId() already names the microphone that
    // resulted from it.
    buildPopUp(hasMicrophone() ? deviceListController()->audioDevices() : QList<CaptureDevice>(),
               currentId());
}

bool CaptureProfileMicrophoneViewController::hasMicrophone() {
    return !deviceListController()->audioDevices().isEmpty();
}

void CaptureProfileMicrophoneViewController::switchChanged() {
    // With no microphone the switch springs back to off, and neither the profile nor the delegate
    // hears of the click.
    if (!hasMicrophone()) {
        m_switch->setOn(false);
        return;
    }
    if (m_profile)
        m_profile->micAudioRecording = m_switch->isOn();
    if (m_delegate)
        m_delegate->microphoneEnabledStateChanged(m_switch->isOn());
}

void CaptureProfileMicrophoneViewController::deviceChosen(const QString& uniqueID) {
    // An empty current id equals no string, so a first choice goes through, while picking the
    // current microphone again changes nothing.
    if (currentId() == uniqueID)
        return;
    updateCaptureDeviceInputWithDeviceId(uniqueID);
}

void CaptureProfileMicrophoneViewController::updateCaptureDeviceInputWithDeviceId(
    const QString& uniqueID) {
    // The list is asked again, because a device can vanish between filling the menu and choosing
    // from it; an unknown id is ignored.
    const QList<CaptureDevice> microphones = deviceListController()->audioDevices();
    if (std::any_of(microphones.begin(), microphones.end(),
                    [&](const auto& m) { return m.uniqueID == uniqueID; }))
        deviceListController()->setCurrentAudioInput(uniqueID);
}

void CaptureProfileMicrophoneViewController::updateDevicesWithNotification() {
    // When the last microphone goes, the pop-up is left without items, as refillPopUp adds no
    // "None".
    refillPopUp(deviceListController()->audioDevices(), currentId());
    if (const std::optional<QString> current = currentId())
        updateCaptureDeviceInputWithDeviceId(*current);
}
