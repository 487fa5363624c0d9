#pragma once

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Bitmap.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QComboBox;
class WebcamCaptureSession;
class QLabel;
class QPushButton;
class WebcamFrame;
class WebcamFrameSource;

// Told how a webcam picture ended.
class CameraCaptureWindowControllerDelegate {
public:
    virtual ~CameraCaptureWindowControllerDelegate();
    virtual void captureFinished(const Platform::Bitmap& picture) = 0;
    virtual void captureWebCamCancelled() = 0;
};

// The webcam picture window: the live camera image, the camera pop-up, and a capture button
// that counts down 3-2-1 (a second each), flashes the screen white just before the end when
// the preference asks for it, and keeps the first frame that arrives after three seconds.
// Closing it without a picture reports a cancellation.
class CameraCaptureWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFlashScreenKey = "KRVUserDefaultsWebCamFlashScreen";
    static constexpr const char* kPreviousSelectionKey =
        "KRVUserDefaultPreviousSelectedWebCamLocalizedName";
    static constexpr const char* kErrorDomain = "WebCamCapture";
    static constexpr std::chrono::milliseconds kTick{150};

    // `source` and `clock` outlive the controller. Registers the window's preferences.
    CameraCaptureWindowController(WebcamFrameSource& source,
                                  Platform::Clock& clock = Platform::Clock::system());
    ~CameraCaptureWindowController() override;

    // The window as a capture's webcam session: `picture` or `cancelled` once, on the main
    // thread. `source` and `clock` outlive the session.
    static std::unique_ptr<WebcamCaptureSession>
    openForCapture(WebcamFrameSource& source, Platform::Clock& clock,
                   std::function<void(const Platform::Bitmap& picture)> picture,
                   std::function<void()> cancelled);

    void setCaptureDelegate(CameraCaptureWindowControllerDelegate* delegate) {
        m_captureDelegate = delegate;
    }
    // Sets the camera up the first time, shows the window, and shows the error sheet when the
    // set-up failed.
    void showWindow();
    // With an error, the sheet made from it; dismissing the sheet closes the window.
    void reportError();
    void closeWindow();

    void takePicture();
    void cancelPicture() { closeWindow(); }
    void setSelectedVideoDeviceWithPopup();
    void setSelectedVideoDeviceWithTitle(const QString& title);
    void setSelectedVideoDevice(const std::optional<CaptureDevice>& device);
    void refreshDevices();
    qsizetype indexOfSelectedVideoDeviceName(const QString& name) const;
    void restorePreviousDeviceSelection();

    qint64 webcamCaptureErrorCode() const { return m_webcamCaptureErrorCode; }
    // The error for the code, none for 0.
    std::optional<Platform::Error> cameraCaptureError() const;
    bool flash() const;
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror) { m_mirror = mirror; }
    bool countingDown() const { return m_countingDown; }
    bool tookCapture() const { return m_tookCapture; }
    bool takePictureNow() const { return m_takePictureNow; }
    std::optional<CaptureDevice> selectedVideoDevice() const { return m_selectedDevice; }
    QStringList videoDeviceLocalizedNames() const { return m_names; }
    // The digit on show, empty while no countdown shows.
    QString countdownText() const;
    QWidget* flashWindow() const { return m_flashWindow.get(); }
    QPushButton* captureButton() const { return m_captureButton; }
    QComboBox* videoPopup() const { return m_videoPopup; }

    // Plays the named sound ("VistrelCountdown.aif", "shutter"); none by default.
    static void setSoundPlayer(std::function<void(const QString& name)> player);

    // A frame from the source, on its thread.
    void captureOutput(const WebcamFrame& frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void awakeFromNib();
    void takeDelayedPicture();
    void flashScreen();
    void removeFlashWindow();
    void sendCapturedImage(const QImage& picture);
    void tearDownConnection();
    void windowWillClose();

    WebcamFrameSource& m_source;
    Platform::Clock& m_clock;
    CameraCaptureWindowControllerDelegate* m_captureDelegate = nullptr;
    bool m_loaded = false;
    bool m_closed = false;
    QList<CaptureDevice> m_videoDevices;
    QStringList m_names;
    std::optional<CaptureDevice> m_selectedDevice;
    QString m_titleOfPreviousSelection;
    std::chrono::milliseconds m_startTime{0};
    int m_lastCountDownValue = 4;
    bool m_countingDown = false;
    bool m_tookCapture = false;
    bool m_mirror = false;
    std::atomic<bool> m_takePictureNow{false};
    std::atomic<bool> m_cleaningUpConnection{false};
    // Conversion, mirroring and the picture test of a frame run under it.
    std::mutex m_frameLock;
    qint64 m_webcamCaptureErrorCode = 0;
    Platform::Timer m_pictureTimer;
    std::unique_ptr<QWidget> m_flashWindow;
    Platform::ObserverToken m_deviceObservation;

    QWidget* m_captureView = nullptr;
    QLabel* m_countDownView = nullptr;
    QComboBox* m_videoPopup = nullptr;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
