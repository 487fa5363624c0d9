/*
 * Shows the live camera picture over the recorded rectangle. `create` selects the camera on the
 * shared frame source first and builds the window once that succeeded. The first `show` makes the
 * preview and starts the source, later ones just place and raise the window, and the destructor
 * undoes both steps.
 */
#include "VistrelCapHelper/Recording/Panels/CameraPreviewWindow.h"

#include "Platform/Core/Log.h"
#include "Platform/Desktop/Screens.h"
#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QVBoxLayout>

std::unique_ptr<CameraPreviewWindow> CameraPreviewWindow::create(const QRectF& captureFrame,
                                                                 WebcamFrameSource& source,
                                                                 const CaptureDevice& device,
                                                                 Platform::Error* error) {
    if (!source.selectDevice(device.uniqueID)) {
        Platform::fail(error, QStringLiteral("AVCaptureDevicePreviewWindow"), 1,
                       QStringLiteral("The input of the camera \"%1\" cannot be made")
                           .arg(device.localizedName));
        return nullptr;
    }
    // The constructor is private, so `std::make_unique` could not reach it.
    return std::unique_ptr<CameraPreviewWindow>(new CameraPreviewWindow(captureFrame, source));
}

CameraPreviewWindow::CameraPreviewWindow(const QRectF& captureFrame, WebcamFrameSource& source)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus),
      m_captureFrame(captureFrame), m_source(source) {
    setObjectName(QStringLiteral("CameraPreviewWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Black where the camera's picture does not reach.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
}

// Uses `m_source`, a reference, so the source must outlive this window. A window that was never
// shown did not start the source and so does not stop it, but its device is deselected either way.
CameraPreviewWindow::~CameraPreviewWindow() {
    if (m_didWakeFromNib)
        m_source.stopRunning();
    m_source.selectDevice(std::nullopt);
}

void CameraPreviewWindow::awakeFromNib() {
    m_didWakeFromNib = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_previewView = m_source.makePreview(this);
    if (m_previewView)
        layout->addWidget(m_previewView);
    m_source.startRunning();
}

// `QWidget::show` is not virtual: a call through a `QWidget` pointer would skip the first start
// and the placing done here.
void CameraPreviewWindow::show() {
    if (!m_didWakeFromNib)
        awakeFromNib();
    // `toRect` rounds to whole pixels: a left edge of 100.6 becomes 101.
    setGeometry(Platform::Screens::toQt(m_captureFrame).toRect());
    QWidget::show();
    raise();
    Platform::log(QStringLiteral("The camera shows over the recorded rectangle"));
}

void CameraPreviewWindow::hide() {
    QWidget::hide();
}

void CameraPreviewWindow::remove() {
    if (m_didWakeFromNib)
        QWidget::hide();
}
