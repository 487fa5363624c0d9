/*
 * Takes one webcam picture, from setting up the camera to handing over the bitmap. The first
 * showWindow prepares the source; takePicture starts a timer whose ticks drive the digits, the
 * flash and finally m_takePictureNow. The next frame reaching captureOutput on the source's thread
 * lowers that flag, becomes an image and is queued to the main thread, where sendCapturedImage
 * tells the delegate and closes the window. Closing runs through windowWillClose and
 * tearDownConnection, each guarded by a flag so that its work happens once. Failures leave a
 * number in m_webcamCaptureErrorCode, from which reportError makes a sheet.
 */
#include "VistrelCapHelper/CameraCaptureWindowController.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "VistrelCapHelper/CaptureProfileExecutor.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The player is one per process, shared by all windows. As a function-local static it is built on
// the first call, and the returned reference lets setSoundPlayer replace the very object that
// playSound reads.
std::function<void(const QString&)>& soundPlayer() {
    static std::function<void(const QString&)> player;
    return player;
}

void playSound(const QString& name) {
    // Calling an empty std::function throws, so without a player the capture runs silently.
    if (soundPlayer())
        soundPlayer()(name);
}

Platform::UserDefaults& prefs() {
    return Platform::UserDefaults::standardUserDefaults();
}

const QString kCountdownSound = QStringLiteral("VistrelCountdown.aif");
const QString kShutterSound = QStringLiteral("shutter");

} // namespace

CameraCaptureWindowControllerDelegate::~CameraCaptureWindowControllerDelegate() = default;

void CameraCaptureWindowController::setSoundPlayer(std::function<void(const QString&)> player) {
    soundPlayer() = std::move(player);
}

// Builds the widgets only; the camera is left alone until showWindow runs awakeFromNib.
CameraCaptureWindowController::CameraCaptureWindowController(WebcamFrameSource& source,
                                                             Platform::Clock& clock)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), m_source(source), m_clock(clock) {
    // Registered before flash() or restorePreviousDeviceSelection() can read either key.
    prefs().registerDefaults({
        {QString::fromLatin1(kFlashScreenKey), true},
        {QString::fromLatin1(kPreviousSelectionKey), QString()},
    });
    setObjectName(QStringLiteral("CameraCaptureWindow"));
    setWindowTitle(QStringLiteral("Webcam Capture"));
    auto* layout = new QVBoxLayout(this);
    m_captureView = new QWidget(this);
    m_captureView->setMinimumSize(480, 270);
    // A plain child widget does not paint its own palette background, so the black needs this
    // switch.
    m_captureView->setAutoFillBackground(true);
    QPalette black = m_captureView->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_captureView->setPalette(black);
    auto* viewLayout = new QVBoxLayout(m_captureView);
    // Without margins the preview that awakeFromNib adds to this layout fills the whole view.
    viewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_captureView, 1);

    m_countDownView = new QLabel(this);
    m_countDownView->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Lucida-Grande"));
    font.setPixelSize(48);
    m_countDownView->setFont(font);
    QPalette digits = m_countDownView->palette();
    digits.setColor(QPalette::WindowText, QColor(255, 89, 75));
    m_countDownView->setPalette(digits);
    m_countDownView->hide();
    layout->addWidget(m_countDownView);

    auto* row = new QHBoxLayout;
    m_videoPopup = new QComboBox(this);
    row->addWidget(m_videoPopup, 1);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(m_cancelButton);
    m_captureButton = new QPushButton(QStringLiteral("Capture"), this);
    m_captureButton->setDefault(true);
    row->addWidget(m_captureButton);
    layout->addLayout(row);
    connect(m_captureButton, &QPushButton::clicked, this, [this] { takePicture(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelPicture(); });
    // activated fires for a user's choice only, not for setCurrentIndex, so refreshDevices and
    // restorePreviousDeviceSelection can move the pop-up without selecting a camera a second time.
    connect(m_videoPopup, &QComboBox::activated, this,
            [this] { setSelectedVideoDeviceWithPopup(); });
}

namespace {

// Owns the window and is its delegate at the same time, turning the two delegate calls into the
// callbacks given to openForCapture. Either callback may be empty.
class CameraCaptureSession final : public WebcamCaptureSession,
                                   public CameraCaptureWindowControllerDelegate {
public:
    CameraCaptureSession(WebcamFrameSource& source, Platform::Clock& clock,
                         std::function<void(const Platform::Bitmap&)> picture,
                         std::function<void()> cancelled)
        : m_window(source, clock), m_picture(std::move(picture)),
          m_cancelled(std::move(cancelled)) {
        m_window.setCaptureDelegate(this);
    }
    ~CameraCaptureSession() override {
        // The delegate goes first: closing a window that took no picture reports a cancellation,
        // which an owner dropping the session must not hear.
        m_window.setCaptureDelegate(nullptr);
        m_window.closeWindow();
    }
    void show() override { m_window.showWindow(); }
    void captureFinished(const Platform::Bitmap& picture) override {
        if (m_picture)
            m_picture(picture);
    }
    void captureWebCamCancelled() override {
        if (m_cancelled)
            m_cancelled();
    }

private:
    CameraCaptureWindowController m_window;
    std::function<void(const Platform::Bitmap&)> m_picture;
    std::function<void()> m_cancelled;
};

} // namespace

std::unique_ptr<WebcamCaptureSession>
CameraCaptureWindowController::openForCapture(WebcamFrameSource& source, Platform::Clock& clock,
                                              std::function<void(const Platform::Bitmap&)> picture,
                                              std::function<void()> cancelled) {
    // The session comes back with its window still hidden and the camera untouched; show() starts
    // both.
    return std::make_unique<CameraCaptureSession>(source, clock, std::move(picture),
                                                  std::move(cancelled));
}

CameraCaptureWindowController::~CameraCaptureWindowController() {
    // For a window destroyed without having been closed: the source would otherwise keep a frame
    // handler that points to it. After a normal close this call does nothing.
    tearDownConnection();
}

bool CameraCaptureWindowController::flash() const {
    return prefs().boolForKey(QString::fromLatin1(kFlashScreenKey));
}

std::optional<Platform::Error> CameraCaptureWindowController::cameraCaptureError() const {
    // The codes set in this class: 2 for no camera to choose or a later selection that failed, 3
    // for a first camera the source refused, 4 for an output that could not be prepared, 5 for a
    // kept frame that gave no image. Only 5 gets the "connection lost" text.
    if (m_webcamCaptureErrorCode == 0)
        return std::nullopt;
    Platform::Error error;
    error.domain = QString::fromLatin1(kErrorDomain);
    error.code = m_webcamCaptureErrorCode;
    error.userInfo.insert(QString::fromLatin1(Platform::kLocalizedFailureReasonErrorKey),
                          QString());
    if (m_webcamCaptureErrorCode == 5) {
        error.message = QStringLiteral("Web camera connection lost");
        error.recoverySuggestion = QStringLiteral(
            "Make sure the camera is not in use by another application and is properly connected "
            "to the computer.");
    } else {
        error.message = QStringLiteral("Unable to connect to the web camera");
        error.recoverySuggestion = QStringLiteral(
            "Make sure the camera is not in use by another application, is properly set up, and "
            "is connected to the computer.");
    }
    return error;
}

// --- set-up ---------------------------------------------------------------------------------

void CameraCaptureWindowController::awakeFromNib() {
    // Set before the steps that can fail, so a failed set-up is not repeated by the next
    // showWindow; its error code stays and is reported again.
    m_loaded = true;
    m_mirror = false;
    // The names must be listed before the previous one can be looked up among them. No camera is
    // selected yet, so this call only fills the lists and the pop-up.
    refreshDevices();
    restorePreviousDeviceSelection();
    const int at = m_videoPopup->currentIndex();
    // With no cameras the index is -1, which ends here as error 2.
    if (at < 0 || at >= m_videoDevices.size()) {
        m_webcamCaptureErrorCode = 2;
        return;
    }
    m_selectedDevice = m_videoDevices.at(at);
    if (!m_source.selectDevice(m_selectedDevice->uniqueID)) {
        m_webcamCaptureErrorCode = 3;
        return;
    }
    if (!m_source.prepareOutput()) {
        m_webcamCaptureErrorCode = 4;
        return;
    }
    // The handler is in place before startRunning, so the first frame already has a receiver.
    m_source.setFrameHandler([this](const WebcamFrame& frame) { captureOutput(frame); });
    if (QWidget* preview = m_source.makePreview(m_captureView))
        m_captureView->layout()->addWidget(preview);
    m_source.startRunning();
    // Reached only after a complete set-up; a failed one does not watch for device changes.
    m_deviceObservation = m_source.observeDeviceChanges([this] { refreshDevices(); });
}

void CameraCaptureWindowController::showWindow() {
    if (!m_loaded)
        awakeFromNib();
    adjustSize();
    show();
    raise();
    activateWindow();
    // Comes after show(), so that the error sheet can attach to a visible window.
    reportError();
}

void CameraCaptureWindowController::reportError() {
    const std::optional<Platform::Error> error = cameraCaptureError();
    if (!error)
        return;
    Platform::log(QStringLiteral("Webcam capture error %d: %@"), error->code, error->message);
    Platform::Alert alert;
    alert.messageText = error->message;
    alert.informativeText = error->recoverySuggestion;
    // The sheet may be dismissed after the controller is gone; the QPointer is null by then and
    // the handler does nothing.
    QPointer<CameraCaptureWindowController> weak(this);
    alert.beginSheet(isVisible() ? this : nullptr, [weak](int, bool) {
        if (weak)
            weak->closeWindow();
    });
}

// Rebuilds m_videoDevices, m_names and the pop-up's items in the same order, so one index fits all
// three. Clearing the pop-up loses its current item, hence the search for the selected camera:
// with B chosen from A and B, removing A moves B from index 1 to 0.
void CameraCaptureWindowController::refreshDevices() {
    m_videoDevices = m_source.videoDevices();
    m_names.clear();
    for (const CaptureDevice& device : m_videoDevices)
        m_names << device.localizedName;
    m_videoPopup->clear();
    m_videoPopup->addItems(m_names);
    if (!m_selectedDevice)
        return;
    const qsizetype still = m_videoDevices.indexOf(*m_selectedDevice);
    if (still >= 0) {
        m_videoPopup->setCurrentIndex(int(still));
        return;
    }
    // The chosen camera went away: the first one left takes over.
    setSelectedVideoDevice(m_videoDevices.isEmpty() ? std::nullopt
                                                    : std::optional(m_videoDevices.first()));
    // With no camera left, -1 leaves the pop-up without a choice.
    m_videoPopup->setCurrentIndex(m_videoDevices.isEmpty() ? -1 : 0);
}

// Gives -1 for a name that is not listed, and the first match when two cameras share a name.
qsizetype CameraCaptureWindowController::indexOfSelectedVideoDeviceName(const QString& name) const {
    return m_names.indexOf(name);
}

void CameraCaptureWindowController::restorePreviousDeviceSelection() {
    QString name = prefs().stringForKey(QString::fromLatin1(kPreviousSelectionKey));
    // A remembered camera that is not connected gives way to the first one listed. With no
    // cameras, value(0) is an empty string, its index is -1, and awakeFromNib turns that into
    // error 2.
    if (name.isEmpty() || indexOfSelectedVideoDeviceName(name) < 0)
        name = m_names.value(0);
    // Kept even if the user never touches the pop-up, because windowWillClose stores this name as
    // the preference.
    m_titleOfPreviousSelection = name;
    m_videoPopup->setCurrentIndex(int(indexOfSelectedVideoDeviceName(name)));
}

void CameraCaptureWindowController::setSelectedVideoDeviceWithPopup() {
    setSelectedVideoDeviceWithTitle(m_videoPopup->currentText());
}

void CameraCaptureWindowController::setSelectedVideoDeviceWithTitle(const QString& title) {
    m_titleOfPreviousSelection = title;
    const qsizetype at = indexOfSelectedVideoDeviceName(title);
    if (at >= 0)
        setSelectedVideoDevice(m_videoDevices.at(at));
}

void CameraCaptureWindowController::setSelectedVideoDevice(
    const std::optional<CaptureDevice>& device) {
    m_selectedDevice = device;
    if (m_source.selectDevice(device ? std::optional(device->uniqueID) : std::nullopt))
        return;
    // A camera that could not be selected is not kept as the choice: the source is set to no
    // camera and the user gets the error sheet.
    m_selectedDevice.reset();
    m_source.selectDevice(std::nullopt);
    m_webcamCaptureErrorCode = 2;
    reportError();
}

// --- the countdown and the picture -----------------------------------------------------------

QString CameraCaptureWindowController::countdownText() const {
    // isHidden() looks at the label's own state, so the digit can be read even while the window
    // itself is not on screen.
    return m_countDownView->isHidden() ? QString() : m_countDownView->text();
}

void CameraCaptureWindowController::takePicture() {
    // m_countingDown stays true past the last digit until the picture is delivered, so one
    // countdown cannot overlap another.
    if (m_countingDown || m_tookCapture)
        return;
    m_lastCountDownValue = 4;
    m_captureButton->setEnabled(false);
    m_captureButton->hide();
    m_startTime = m_clock.monotonicNow();
    m_countingDown = true;
    // Written at once, since the first tick comes only after kTick.
    m_countDownView->setText(QStringLiteral("3"));
    m_countDownView->show();
    m_pictureTimer = m_clock.schedule(
        kTick, [this] { takeDelayedPicture(); }, true);
    playSound(kCountdownSound);
}

// Runs on each tick. The cast cuts off the fraction: 0.9 s gives int(3.1) = 3, 1.05 s gives
// int(2.95) = 2, 3.15 s gives 0, which is not shown. With exact 150 ms ticks, the one at 2.85 s
// does not pass the flash test yet, the one at 3.0 s flashes, and the one at 3.15 s asks for the
// picture.
void CameraCaptureWindowController::takeDelayedPicture() {
    const double elapsed = double((m_clock.monotonicNow() - m_startTime).count()) / 1000.0;
    const int value = int(4 - elapsed);
    if (value != m_lastCountDownValue) {
        m_lastCountDownValue = value;
        if (value >= 1 && value <= 3)
            m_countDownView->setText(QString::number(value));
    }
    if (elapsed > 3.0) {
        m_countDownView->hide();
        // The button returns still disabled, and m_countingDown is still true, so no second
        // countdown starts while the frame is awaited.
        m_captureButton->show();
        removeFlashWindow();
        {
            // captureOutput tests and lowers the flag under this same lock on the source's thread.
            std::lock_guard lock(m_frameLock);
            m_takePictureNow = true;
        }
        m_pictureTimer.cancel();
        m_startTime = std::chrono::milliseconds(0);
        m_lastCountDownValue = 4;
        playSound(kShutterSound);
    } else if (elapsed > 2.85 && flash()) {
        flashScreen();
    }
}

void CameraCaptureWindowController::flashScreen() {
    m_takePictureNow = false;
    // Several ticks can fall between 2.85 and 3 seconds; the first makes the window and the others
    // leave it up.
    if (m_flashWindow)
        return;
    m_flashWindow = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint |
                                                           Qt::WindowStaysOnTopHint |
                                                           Qt::X11BypassWindowManagerHint);
    m_flashWindow->setObjectName(QStringLiteral("WebcamFlashWindow"));
    m_flashWindow->setAutoFillBackground(true);
    QPalette white = m_flashWindow->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_flashWindow->setPalette(white);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_flashWindow->setGeometry(screen->geometry());
    m_flashWindow->show();
    m_flashWindow->raise();
}

void CameraCaptureWindowController::removeFlashWindow() {
    m_flashWindow.reset();
}

void CameraCaptureWindowController::captureOutput(const WebcamFrame& frame) {
    // Set at the start of the teardown, so a frame still under way is dropped without touching the
    // lock.
    if (m_cleaningUpConnection)
        return;
    QImage picture;
    {
        std::lock_guard lock(m_frameLock);
        // Only the kept frame is converted: every other one costs nothing but this test.
        if (!m_takePictureNow)
            return;
        // Lowered before the conversion, so one countdown keeps one frame. A frame that gives a
        // null image is passed on as well, for sendCapturedImage to report.
        m_takePictureNow = false;
        picture = frame.toImage();
        if (!picture.isNull() && m_mirror)
            picture = picture.mirrored(true, false);
    }
    // The queued call runs later on the application's thread, when the window may be gone; it is
    // reached only through this pointer.
    QPointer<CameraCaptureWindowController> weak(this);
    QMetaObject::invokeMethod(
        qApp,
        [weak, picture] {
            if (weak)
                weak->sendCapturedImage(picture);
        },
        Qt::QueuedConnection);
}

void CameraCaptureWindowController::sendCapturedImage(const QImage& picture) {
    // A window closed while the call was queued has already reported its cancellation.
    if (m_closed)
        return;
    if (picture.isNull()) {
        m_webcamCaptureErrorCode = 5;
        reportError();
        return;
    }
    // Must be set before closeWindow, since windowWillClose reports a cancellation for any window
    // that took no picture.
    m_tookCapture = true;
    m_countingDown = false;
    if (m_captureDelegate)
        m_captureDelegate->captureFinished(
            Platform::Bitmap(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
    closeWindow();
}

// --- closing ---------------------------------------------------------------------------------

void CameraCaptureWindowController::closeWindow() {
    hide();
    close();
    // A window never shown gets no close event.
    windowWillClose();
}

void CameraCaptureWindowController::closeEvent(QCloseEvent* event) {
    windowWillClose();
    QWidget::closeEvent(event);
}

void CameraCaptureWindowController::windowWillClose() {
    // closeWindow can lead here twice, through the close event and by its direct call; the second
    // pass stops here.
    if (m_closed)
        return;
    m_closed = true;
    m_countingDown = false;
    prefs().setObject(m_titleOfPreviousSelection, QString::fromLatin1(kPreviousSelectionKey));
    // The camera is let go before the delegate hears of a cancellation.
    tearDownConnection();
    if (!m_tookCapture && m_captureDelegate)
        m_captureDelegate->captureWebCamCancelled();
}

void CameraCaptureWindowController::tearDownConnection() {
    // exchange lets only the first caller through, be it a close or the destructor, and at the
    // same moment tells captureOutput to drop frames.
    if (m_cleaningUpConnection.exchange(true))
        return;
    // The handler is taken away before the source is stopped and the camera deselected, so that
    // later frames have no way back to this window.
    m_source.setFrameHandler({});
    m_pictureTimer.cancel();
    removeFlashWindow();
    if (m_source.isRunning())
        m_source.stopRunning();
    m_source.selectDevice(std::nullopt);
    m_deviceObservation.remove();
    m_videoDevices.clear();
    m_names.clear();
}
