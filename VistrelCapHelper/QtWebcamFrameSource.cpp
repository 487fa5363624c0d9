/*
 * Feeds one camera at a time through a Qt Multimedia session into a video widget, and hands the
 * frames of that widget's sink to a single handler. selectDevice puts the camera into the session,
 * prepareOutput creates the widget and hooks its sink, makePreview gives the widget to a window,
 * and startRunning starts the camera. The handler is shared with the thread that feeds the sink,
 * so m_handlerLock guards it.
 */
#include "VistrelCapHelper/QtWebcamFrameSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

// Keeps the frame as delivered and converts it only in toImage, so a handler that skips a frame
// pays for no conversion.
class QtWebcamFrame final : public WebcamFrame {
public:
    explicit QtWebcamFrame(const QVideoFrame& frame) : m_frame(frame) {}
    QImage toImage() const override {
        const QImage image = m_frame.toImage();
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    QVideoFrame m_frame;
};

} // namespace

QtWebcamFrameSource::QtWebcamFrameSource()
    : m_devices(std::make_unique<QMediaDevices>()),
      m_session(std::make_unique<QMediaCaptureSession>()) {}

QtWebcamFrameSource::~QtWebcamFrameSource() {
    // Clearing the handler takes the lock, so a call already running on the sink's thread ends
    // before the members go.
    setFrameHandler({});
    QObject::disconnect(m_frames);
    if (m_camera)
        m_camera->stop();
}

QList<CaptureDevice> QtWebcamFrameSource::videoDevices() const {
    QList<CaptureDevice> list;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        list << CaptureDevice{QString::fromUtf8(device.id()), device.description()};
    return list;
}

bool QtWebcamFrameSource::selectDevice(const std::optional<QString>& uniqueID) {
    // The session lets go of the old camera before it is destroyed. This comes ahead of the
    // lookup, so an unknown id or a camera with an error returns false and leaves nothing
    // selected.
    m_session->setCamera(nullptr);
    m_camera.reset();
    if (!uniqueID)
        return true;
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        if (QString::fromUtf8(device.id()) != *uniqueID)
            continue;
        auto camera = std::make_unique<QCamera>(device);
        if (camera->error() != QCamera::NoError)
            return false;
        m_camera = std::move(camera);
        m_session->setCamera(m_camera.get());
        return true;
    }
    return false;
}

bool QtWebcamFrameSource::prepareOutput() {
    // The QPointer turns null when a window deletes the widget, so the next call makes a new one.
    if (!m_preview) {
        m_ownedPreview = std::make_unique<QVideoWidget>();
        m_preview = m_ownedPreview.get();
    }
    QVideoSink* sink = m_preview->videoSink();
    if (!sink)
        return false;
    m_session->setVideoOutput(m_preview);
    // Called on whichever thread the sink is fed from.
    QObject::disconnect(m_frames);
    m_frames = QObject::connect(
        sink, &QVideoSink::videoFrameChanged, sink,
        [this](const QVideoFrame& frame) {
            // The handler runs with the lock held and so must not call setFrameHandler, which
            // would wait for the same mutex.
            std::lock_guard lock(m_handlerLock);
            if (m_handler)
                m_handler(QtWebcamFrame(frame));
        },
        Qt::DirectConnection);
    return true;
}

QWidget* QtWebcamFrameSource::makePreview(QWidget* parent) {
    if (!m_preview)
        return nullptr;
    // The window owns the widget from now on.
    m_ownedPreview.release();
    m_preview->setParent(parent);
    return m_preview;
}

void QtWebcamFrameSource::startRunning() {
    if (m_camera)
        m_camera->start();
}

void QtWebcamFrameSource::stopRunning() {
    if (m_camera)
        m_camera->stop();
}

bool QtWebcamFrameSource::isRunning() const {
    return m_camera && m_camera->isActive();
}

void QtWebcamFrameSource::setFrameHandler(FrameHandler handler) {
    std::lock_guard lock(m_handlerLock);
    m_handler = std::move(handler);
}

Platform::ObserverToken QtWebcamFrameSource::observeDeviceChanges(std::function<void()> handler) {
    auto connection =
        QObject::connect(m_devices.get(), &QMediaDevices::videoInputsChanged, std::move(handler));
    return Platform::ObserverToken([connection] { QObject::disconnect(connection); });
}
