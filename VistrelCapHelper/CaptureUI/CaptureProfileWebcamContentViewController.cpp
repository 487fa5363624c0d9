/*
 * Lets the user choose a camera and whether a recording starts with the webcam, with a live
 * picture below the pop-up. The device list supplies the cameras and holds the current one, while
 * an optional session from the installed provider supplies the picture. Showing and hiding the
 * pane start and stop the session; choosing a camera and device changes both pass through
 * updateCaptureDeviceInputWithDeviceId. The switch goes into the preset, the camera choice into
 * the device list.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileWebcamContentViewController.h"

#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {
// One provider is shared by all panes and is created empty on first use. A pane asks it once, in
// awakeFromNib, so setting another affects just the panes made afterwards.
CaptureProfileWebcamContentViewController::PreviewSourceProvider& previewProvider() {
    static CaptureProfileWebcamContentViewController::PreviewSourceProvider provider;
    return provider;
}
} // namespace

void CaptureProfileWebcamContentViewController::setPreviewSourceProvider(
    PreviewSourceProvider provider) {
    previewProvider() = std::move(provider);
}

CaptureProfileWebcamContentViewController*
CaptureProfileWebcamContentViewController::controllerWithProfile(const CaptureProfileRef& profile,
                                                                 QWidget* parent) {
    // Construction takes two steps: the device list does not exist until awakeFromNib has run, and
    // methods such as hasWebcamDeviceConnected use it without a test.
    auto* pane = new CaptureProfileWebcamContentViewController(profile, parent);
    pane->awakeFromNib();
    return pane;
}

CaptureProfileWebcamContentViewController::CaptureProfileWebcamContentViewController(
    const CaptureProfileRef& profile, QWidget* parent)
    : CaptureProfileDevicePane(profile, tr("Record &Webcam"), tr("Webcam:"), parent) {
    setObjectName(QStringLiteral("CaptureProfileWebcamContentViewController"));
    m_deviceObservation = DeviceSource::shared().observeDeviceChanges([this] { updateDevices(); });
}

CaptureProfileWebcamContentViewController::~CaptureProfileWebcamContentViewController() {
    // The observer's callback captures this pane, so it is removed before the members go away.
    m_deviceObservation.remove();
    if (m_session && m_session->isRunning())
        m_session->stopRunning();
}

void CaptureProfileWebcamContentViewController::awakeFromNib() {
    setupPopUp();
    m_container = new QWidget(this);
    m_container->setObjectName(QStringLiteral("webcamContainerView"));
    m_container->setFixedSize(240, 135);
    m_container->setAutoFillBackground(true);
    QPalette black = m_container->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_container->setPalette(black);
    // The cast is unchecked and relies on the base class having installed a grid layout.
    static_cast<QGridLayout*>(layout())->addWidget(m_container, 2, 0, 1, 2, Qt::AlignHCenter);
    m_switch->setOn(m_profile && m_profile->startWithWebcam);
    m_switch->setFocusPolicy(Qt::StrongFocus);
    // Without a provider there is no session: the picture stays black, but the switch and the
    // camera choice still work.
    m_session = previewProvider() ? previewProvider()() : nullptr;
    const std::optional<CaptureDevice> camera = m_deviceList->currentCaptureDevice();
    if (m_session && camera) {
        // A camera that cannot be opened leaves the picture black, without a message.
        m_hasInput = m_session->selectDevice(camera->uniqueID);
        if (m_hasInput) {
            m_inputId = camera->uniqueID;
            m_preview = m_session->makePreview(m_container);
            m_preview->setObjectName(QStringLiteral("webcamPreview"));
            auto* fill = new QVBoxLayout(m_container);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(m_preview);
        }
    }
    updateUIColors();
}

void CaptureProfileWebcamContentViewController::setupPopUp() {
    m_deviceList = std::make_unique<CameraDeviceListController>();
    // A missing camera list is treated like an empty one.
    const QList<CaptureDevice> cameras =
        m_deviceList->cameraDevices().value_or(QList<CaptureDevice>());
    const std::optional<CaptureDevice> current = m_deviceList->currentCaptureDevice();
    buildPopUp(cameras, current ? std::optional(current->uniqueID) : std::nullopt);
}

void CaptureProfileWebcamContentViewController::prepareToShow() {
    if (m_session && m_hasInput)
        m_session->startRunning();
}

void CaptureProfileWebcamContentViewController::prepareToHide() {
    if (m_session && m_session->isRunning())
        m_session->stopRunning();
}

void CaptureProfileWebcamContentViewController::updateUI() {
    m_switch->setOn(m_profile && m_profile->startWithWebcam);
}

// Copies the switch into the preset without telling the delegate, unlike switchChanged, which does
// both.
void CaptureProfileWebcamContentViewController::updateProfile() {
    if (m_profile)
        m_profile->startWithWebcam = m_switch->isOn();
}

void CaptureProfileWebcamContentViewController::updateUIColors() {
    CaptureProfileDevicePane::updateUIColors();
}

bool CaptureProfileWebcamContentViewController::hasWebcamDeviceConnected() const {
    return m_deviceList->devicesExist();
}

void CaptureProfileWebcamContentViewController::switchChanged() {
    // With no camera the switch goes back to off, and the early return leaves the preset and the
    // delegate untouched.
    if (!hasWebcamDeviceConnected()) {
        m_switch->setOn(false);
        return;
    }
    if (m_profile)
        m_profile->startWithWebcam = m_switch->isOn();
    if (m_delegate)
        m_delegate->webcamEnabledStateChanged(m_switch->isOn());
}

void CaptureProfileWebcamContentViewController::deviceChosen(const QString& uniqueID) {
    const std::optional<CaptureDevice> current = m_deviceList->currentCaptureDevice();
    // Choosing the camera already in use must not reopen it.
    if (current && current->uniqueID == uniqueID)
        return;
    updateCaptureDeviceInputWithDeviceId(uniqueID);
}

void CaptureProfileWebcamContentViewController::updateCaptureDeviceInputWithDeviceId(
    const QString& uniqueID) {
    const QList<CaptureDevice> cameras =
        m_deviceList->cameraDevices().value_or(QList<CaptureDevice>());
    // An id of no present camera (one unplugged while the pop-up was open) changes nothing.
    if (!std::any_of(cameras.begin(), cameras.end(),
                     [&](const auto& c) { return c.uniqueID == uniqueID; }))
        return;
    // The choice is recorded before the session is looked at, so it is kept even when there is no
    // preview.
    m_deviceList->setCurrentCameraID(uniqueID);
    if (!m_session)
        return;
    // Taken before the input changes, so that the end of this method can tell a visible, running
    // preview from a stopped one.
    const bool wasRunning = m_session->isRunning();
    // A camera that cannot be opened keeps the one in use.
    if (m_session->selectDevice(uniqueID)) {
        m_hasInput = true;
        m_inputId = uniqueID;
    } else if (m_hasInput) {
        // After a failed attempt the last camera that opened is selected again; m_inputId still
        // names it because it is changed on success alone.
        m_session->selectDevice(m_inputId);
    }
    // Restarts a preview that the change has stopped. One that was not running before stays off,
    // so a device change does not turn on the camera of a hidden pane.
    if (wasRunning && m_hasInput && !m_session->isRunning())
        m_session->startRunning();
}

void CaptureProfileWebcamContentViewController::updateDevices() {
    // A new list replaces the old one, so the pop-up is refilled from a fresh query.
    m_deviceList = std::make_unique<CameraDeviceListController>();
    const QList<CaptureDevice> cameras =
        m_deviceList->cameraDevices().value_or(QList<CaptureDevice>());
    const std::optional<CaptureDevice> current = m_deviceList->currentCaptureDevice();
    refillPopUp(cameras, current ? std::optional(current->uniqueID) : std::nullopt);
    // Called directly because deviceChosen would return at once: the id passed is already the
    // current one. With no camera left, the session is not touched.
    if (current)
        updateCaptureDeviceInputWithDeviceId(current->uniqueID);
}
