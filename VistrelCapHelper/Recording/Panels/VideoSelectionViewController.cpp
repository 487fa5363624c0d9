/*
 * Builds the fixed-size panel shown for a video selection and keeps its mute and system-audio
 * toggles in step with the shared defaults. A click on a toggle writes the default, copies the
 * value into the delegate's capture options when there are any, then runs the same refresh that
 * the notification observers run. The microphone meter takes two timers: willShowWindow() starts a
 * delay, and its end starts the poll of the level source. Hiding, ordering out, Restart and
 * destruction cancel both. m_updatingControls marks changes the code makes itself, so the control
 * handlers ignore them.
 */
#include "VistrelCapHelper/Recording/Panels/VideoSelectionViewController.h"

#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/AudioLevelMonitor.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "VistrelCapHelper/CaptureUI/VTToolTip.h"
#include "VistrelCapHelper/CaptureUI/VistrelLevelIndicator.h"
#include "VistrelCapHelper/Recording/Panels/AudioSourceToggle.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

QString key(const char* name) {
    return QString::fromLatin1(name);
}

} // namespace

// An identifier that is empty or fails verification leaves m_audioID unset. The stored microphone,
// when it verifies, replaces either result in setupInitialState(), so `audioID` decides only when
// no usable choice is stored.
VideoSelectionViewController::VideoSelectionViewController(const QString& audioID,
                                                           QList<Platform::ScreenInfo> screens,
                                                           Platform::Clock& clock, QWidget* parent)
    : DimensionsController(std::move(screens), parent), m_clock(clock) {
    setObjectName(QStringLiteral("VideoSelectionViewController"));
    if (!audioID.isEmpty() && VistrelHelpers::verifyAudioDevice(audioID))
        m_audioID = audioID;
    m_defaultAudioLevelMonitor = std::make_unique<AudioLevelMonitor>(m_audioID);
    m_audioDeviceListController = std::make_unique<AudioDeviceListController>();
    m_audioDeviceListController->awakeFromNib();

    // The window's content is the tooltip view, so every control's tooltip is the panel's own.
    // Fixed places: the panel is small and never resized.
    setFixedSize(kPanelSize);
    m_toolTips = new VTToolTipView(this);
    m_toolTips->setClock(&m_clock);
    m_toolTips->setGeometry(QRect(QPoint(0, 0), kPanelSize));
    // The row belongs to the base class and is moved under the tooltip view here.
    // QWidget::setParent() puts a widget at the new parent's origin, so the geometry has to be set
    // afterwards.
    dimensionsRow()->setParent(m_toolTips);
    dimensionsRow()->setGeometry(kDimensionsFrame);
    m_presetsPopup = new QComboBox(m_toolTips);
    m_presetsPopup->setObjectName(QStringLiteral("presetsPopup"));
    m_presetsPopup->setGeometry(150, 8, 220, 24);
    m_counterLabel = new QLabel(m_toolTips);
    m_counterLabel->setObjectName(QStringLiteral("counterLabel"));
    // The counter takes the same frame as the dimensions row, so the two must not be shown
    // together; setupInitialState() hides the counter.
    m_counterLabel->setGeometry(kDimensionsFrame);

    // Checked means muted here, while on the system-audio toggle it means recorded. Each click
    // handler can therefore store the checked state as it comes, without inverting it.
    m_muteToggle = new AudioSourceToggle(AudioSourceToggle::WhenChecked::Mutes, m_toolTips);
    m_muteToggle->setObjectName(QStringLiteral("muteToggleButton"));
    m_muteToggle->setText(localized("Mic"));
    m_muteToggle->setToolTip(localized("Mute Microphone"));
    m_muteToggle->setGeometry(10, 40, 40, 26);
    m_audioPopup = new AudioInputPopUpButton(m_toolTips);
    m_audioPopup->setObjectName(QStringLiteral("audioPopup"));
    m_audioPopup->setGeometry(54, 40, 150, 26);
    m_audioLevelIndicator = new VistrelLevelIndicator(m_toolTips, m_clock);
    m_audioLevelIndicator->setObjectName(QStringLiteral("audioLevelIndicator"));
    m_audioLevelIndicator->setRange(kMinimumLevel, kMaximumLevel);
    m_audioLevelIndicator->setGeometry(208, 40, 70, VistrelLevelIndicator::kWarningHeight);
    m_systemAudioButton =
        new AudioSourceToggle(AudioSourceToggle::WhenChecked::Records, m_toolTips);
    m_systemAudioButton->setObjectName(QStringLiteral("systemAudioButton"));
    m_systemAudioButton->setText(localized("Sys"));
    m_systemAudioButton->setToolTip(localized("System Audio Recording Off"));
    m_systemAudioButton->setGeometry(282, 40, 44, 26);
    m_systemAudioLevelIndicator = new VistrelLevelIndicator(m_toolTips, m_clock);
    m_systemAudioLevelIndicator->setObjectName(QStringLiteral("systemAudioLevelIndicator"));
    m_systemAudioLevelIndicator->setRange(kMinimumLevel, kMaximumLevel);
    m_systemAudioLevelIndicator->setGeometry(330, 40, 40, VistrelLevelIndicator::kWarningHeight);
    // The recorder alone hears the system's sound: silent until a recording reports it.
    m_systemAudioLevelIndicator->setDoubleValue(kMinimumLevel);
    m_audioLevelIndicator->setDoubleValue(kMinimumLevel);

    m_cancelButton = new QPushButton(localized("Cancel"), m_toolTips);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setGeometry(kCancelFrame);
    m_redoButton = new QPushButton(localized("Restart"), m_toolTips);
    m_redoButton->setObjectName(QStringLiteral("redoButton"));
    m_redoButton->setGeometry(kRedoFrame);
    m_stopButton = new QPushButton(localized("Stop"), m_toolTips);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    // Shifted by the 80-pixel button width plus a 6-pixel gap, the same step as from Cancel to
    // Restart: Stop covers x 182 to 262 and ends before Record at 290.
    m_stopButton->setGeometry(kRedoFrame.translated(86, 0));
    m_stopButton->hide();
    m_recordButton = new QPushButton(localized("Record"), m_toolTips);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));
    m_recordButton->setToolTip(localized("Record"));
    m_recordButton->setGeometry(kRecordFrame);
    // None of these controls takes the keyboard focus on a click or with Tab, so a size field
    // being edited keeps it.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_cancelButton, m_redoButton, m_stopButton, m_recordButton, m_muteToggle,
             m_systemAudioButton, m_audioPopup, m_presetsPopup})
        control->setFocusPolicy(Qt::NoFocus);

    // The three buttons go through virtual methods, so a subclass's override also answers the
    // click.
    connect(m_recordButton, &QPushButton::clicked, this, [this] { pressedRecord(); });
    connect(m_redoButton, &QPushButton::clicked, this, [this] { pressedRedo(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { pressedCancel(); });
    connect(m_muteToggle, &QToolButton::clicked, this, [this](bool muted) {
        if (m_updatingControls)
            return;
        // The default is written before muteChanged() runs, because that method reads the state
        // back from there instead of taking it as an argument.
        shared().setBool(muted, key(keySharedPref_MuteAudio));
        if (delegate() && delegate()->captureOptions())
            delegate()->captureOptions()->muted = muted;
        muteChanged();
    });
    connect(m_systemAudioButton, &QToolButton::clicked, this, [this](bool enabled) {
        if (m_updatingControls)
            return;
        shared().setBool(enabled, key(keySharedPref_SystemAudioEnabled));
        if (delegate() && delegate()->captureOptions())
            delegate()->captureOptions()->systemAudioEnabled = enabled;
        systemAudioChanged();
    });
    // QComboBox::activated also fires when the current item is chosen again, so picking the
    // microphone already shown still reaches micSelected() and unmutes it.
    connect(m_audioPopup, &QComboBox::activated, this, [this](int index) {
        if (!m_updatingControls)
            micSelected(m_audioPopup->itemData(index).toString());
    });
    connect(m_presetsPopup, &QComboBox::activated, this, [this](int index) {
        if (!m_updatingControls)
            presetSelected(m_presetsPopup->itemText(index));
    });
    m_toolTips->awakeFromNib();
    // Comes last because it uses the buttons, toggles, labels and tooltip view built above. Called
    // from a constructor, it runs this class's version even when a subclass overrides it.
    setupInitialState();
}

VideoSelectionViewController::~VideoSelectionViewController() {
    // Both timer callbacks capture `this`, so neither may fire once destruction has begun.
    stopMeter();
}

// Looked up anew at each use, so a source set while the meter runs is read from the next poll on.
AudioLevelProtocol* VideoSelectionViewController::audioLevelDelegate() const {
    return m_audioLevelDelegate ? m_audioLevelDelegate : m_defaultAudioLevelMonitor.get();
}

void VideoSelectionViewController::fillMicrophones() {
    m_updatingControls = true;
    m_audioPopup->clear();
    for (const CaptureDevice& device : m_audioDeviceListController->audioDevices())
        m_audioPopup->addItem(device.localizedName, device.uniqueID);
    // Matched by identifier, since two microphones may carry the same display name. No match gives
    // -1, and the selection is then left alone.
    const int at = m_audioID ? m_audioPopup->findData(*m_audioID) : -1;
    if (at >= 0)
        m_audioPopup->setCurrentIndex(at);
    m_updatingControls = false;
}

// Runs at construction and again for a fresh selection after a restarted recording, so it sets
// each state outright and relies on nothing left from before.
void VideoSelectionViewController::setupInitialState() {
    setApplyVideoConstraints(true);
    // A stored microphone that no longer verifies is passed over, and m_audioID keeps its earlier
    // value.
    const QString stored = shared().stringForKey(AudioDeviceListController::kAudioDevice);
    if (!stored.isEmpty() && VistrelHelpers::verifyAudioDevice(stored))
        m_audioID = stored;
    m_counterLabel->setText(QStringLiteral("00:00:00"));
    // Undoes countDownStarted(), which disables these four. Stop is then switched off again, as
    // nothing is being recorded yet.
    for (QPushButton* button : {m_recordButton, m_stopButton, m_redoButton, m_cancelButton})
        button->setEnabled(true);
    m_stopButton->setEnabled(false);
    // The system's sound is there when the sound server monitors its output; there is no
    // component to install on this desktop, so no install control is shown.
    if (!DeviceSource::shared().hasMonitorSource())
        shared().setBool(false, key(keySharedPref_SystemAudioEnabled));
    // Without a monitor source the default was cleared just above, so systemAudioChanged() below
    // leaves the disabled toggle unchecked too.
    m_systemAudioButton->setEnabled(DeviceSource::shared().hasMonitorSource());
    m_audioDeviceListController->setCurrentAudioInput(m_audioID);
    fillMicrophones();
    muteChanged();
    systemAudioChanged();
    hideDimensions(false);
    m_counterLabel->hide();
    m_presetsPopup->setEnabled(false);
    // Changes announced by other code get the same refresh as a click here. The notification's
    // content is ignored, because both methods read the shared defaults.
    auto& center = Platform::NotificationCenter::defaultCenter();
    m_muteObserver =
        center.addObserver(AudioDeviceListController::kVistrelMuteChangedNotification, nullptr,
                           [this](const Platform::Notification&) { muteChanged(); });
    m_systemAudioObserver =
        center.addObserver(QStringLiteral("systemAudioChanged"), nullptr,
                           [this](const Platform::Notification&) { systemAudioChanged(); });
}

// Names what a click would do, so it is the opposite of the current state; systemAudioToolTip()
// names the current state instead.
QString VideoSelectionViewController::muteToolTip() const {
    return shared().boolForKey(key(keySharedPref_MuteAudio)) ? localized("Unmute Microphone")
                                                             : localized("Mute Microphone");
}

QString VideoSelectionViewController::systemAudioToolTip() const {
    return shared().boolForKey(key(keySharedPref_SystemAudioEnabled))
               ? localized("System Audio Recording On")
               : localized("System Audio Recording Off");
}

// The one place that brings the level source, toggle, meter and tooltip in line with the mute
// default. Whoever changes the default calls it afterwards.
void VideoSelectionViewController::muteChanged() {
    const bool muted = shared().boolForKey(key(keySharedPref_MuteAudio));
    if (AudioLevelProtocol* source = audioLevelDelegate()) {
        // Muting stops the source whether or not the panel is visible, but unmuting starts it only
        // on a visible panel. For a hidden one, startAudioMonitoring() starts it after the next
        // show.
        if (muted)
            source->stopMonitoringAudioLevel();
        else if (isVisible())
            source->startMonitoringAudioLevel();
    }
    m_updatingControls = true;
    m_muteToggle->setChecked(muted);
    m_updatingControls = false;
    // Drops the meter to -60 at once, without waiting for a poll, which may not be running.
    if (muted)
        m_audioLevelIndicator->setDoubleValue(kMinimumLevel);
    m_toolTips->setToolTipForSubView(muteToolTip(), m_muteToggle);
}

// Unlike muteChanged(), this starts and stops no level source: the panel does not measure the
// system's sound itself.
void VideoSelectionViewController::systemAudioChanged() {
    m_updatingControls = true;
    m_systemAudioButton->setChecked(shared().boolForKey(key(keySharedPref_SystemAudioEnabled)));
    m_updatingControls = false;
    m_toolTips->setToolTipForSubView(systemAudioToolTip(), m_systemAudioButton);
}

// Shuts only the buttons; the toggles and the microphone list stay usable during the countdown.
// setupInitialState() opens the buttons again.
void VideoSelectionViewController::countDownStarted() {
    for (QPushButton* button : {m_recordButton, m_stopButton, m_redoButton, m_cancelButton})
        button->setEnabled(false);
}

void VideoSelectionViewController::pressedRecord() {
    if (delegate())
        delegate()->select();
}

// The timers stop even without a delegate. With one, Restart either returns to the image-or-video
// choice or has the delegate redo the selection, never both.
void VideoSelectionViewController::pressedRedo() {
    stopMeter();
    if (!delegate())
        return;
    if (m_choice) {
        // Back to the choice with the same selection.
        const CaptureOptionsRef options = delegate()->captureOptions();
        // Video mode is cleared and the options handed back before the choice panel takes over, so
        // that panel does not start with video already chosen.
        if (options) {
            options->videoMode = false;
            delegate()->setCaptureOptions(options);
        }
        delegate()->setPostController(m_choice);
        return;
    }
    delegate()->redoSelection();
}

void VideoSelectionViewController::pressedCancel() {
    if (delegate())
        delegate()->cancelSelection();
}

QStringList VideoSelectionViewController::presetSizes() const {
    return delegate() ? delegate()->presetSizes() : QStringList();
}

void VideoSelectionViewController::presetSelected(const QString& label) {
    if (!delegate())
        return;
    delegate()->selectPresetSize(label);
    m_presetsPopup->setCurrentText(label);
}

// Choosing a microphone also unmutes it, in the capture options and in the shared default. An
// empty identifier unsets m_audioID but is passed on to the options and the monitor as an empty
// string.
void VideoSelectionViewController::micSelected(const QString& uniqueID) {
    m_audioID = uniqueID.isEmpty() ? std::nullopt : std::optional<QString>(uniqueID);
    m_audioDeviceListController->setCurrentAudioInput(m_audioID);
    if (delegate() && delegate()->captureOptions()) {
        delegate()->captureOptions()->audioID = uniqueID;
        delegate()->captureOptions()->muted = false;
    }
    // The panel's own monitor learns of the new device even while an outside source feeds the
    // meter. This comes before muteChanged(), which may start monitoring and should find the
    // device already switched.
    if (m_defaultAudioLevelMonitor)
        m_defaultAudioLevelMonitor->audioDeviceChanged(
            {{AudioDeviceListController::kAudioDevice, uniqueID}});
    shared().setBool(false, key(keySharedPref_MuteAudio));
    muteChanged();
}

void VideoSelectionViewController::updateAudioLevel() {
    AudioLevelProtocol* source = audioLevelDelegate();
    // With no source the meter reads -60, the bottom of its range.
    const double level = source ? source->peakAudioLevel() : kMinimumLevel;
    m_audioLevel = level;
    m_audioLevelIndicator->setDoubleValue(level);
}

// Runs 500 ms after willShowWindow(). If the panel has gone by then, it starts nothing and clears
// the timers.
void VideoSelectionViewController::startAudioMonitoring() {
    if (!isVisible()) {
        stopMeter();
        return;
    }
    const bool muted = shared().boolForKey(key(keySharedPref_MuteAudio));
    // The poll, every 50 ms, runs even when muted, so a later unmute only has to start the source
    // through muteChanged().
    m_meterTimer = m_clock.schedule(
        kMeterPeriod, [this] { updateAudioLevel(); }, true);
    if (!muted)
        if (AudioLevelProtocol* source = audioLevelDelegate())
            source->startMonitoringAudioLevel();
}

// The pending start is cancelled along with the poll; left alone, it could start a new poll up to
// 500 ms later. The level source is not touched, so a caller that wants it silent must stop it.
void VideoSelectionViewController::stopMeter() {
    m_meterStart.cancel();
    m_meterTimer.cancel();
}

void VideoSelectionViewController::willShowWindow() {
    DimensionsController::willShowWindow();
    m_meterStart = m_clock.schedule(kMeterStartDelay, [this] { startAudioMonitoring(); });
    m_updatingControls = true;
    // The sizes are read afresh at each show and the earlier choice is put back by its text. If
    // that label is gone, or on the first show when nothing was chosen, the first item stays
    // current.
    const QString chosen = m_presetsPopup->currentText();
    m_presetsPopup->clear();
    m_presetsPopup->addItems(presetSizes());
    m_presetsPopup->setCurrentText(chosen);
    m_updatingControls = false;
}

void VideoSelectionViewController::willHideWindow() {
    m_toolTips->dismissAllToolTips();
    DimensionsController::willHideWindow();
    if (AudioLevelProtocol* source = audioLevelDelegate())
        source->stopMonitoringAudioLevel();
    stopMeter();
}

void VideoSelectionViewController::orderOut() {
    // Tooltips and timers go before the base class takes the window away, so a close within the
    // 500 ms start delay leaves no start pending.
    m_toolTips->dismissAllToolTips();
    stopMeter();
    DimensionsController::orderOut();
}
