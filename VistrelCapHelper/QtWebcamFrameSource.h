#pragma once

#include "VistrelCapHelper/WebcamFrameSource.h"

#include <QMetaObject>
#include <QPointer>
#include <QVideoWidget>

#include <memory>
#include <mutex>

class QCamera;
class QMediaCaptureSession;
class QMediaDevices;

// The webcam window's cameras through Qt Multimedia: one capture session whose video output
// is the live-image widget; the frames that widget's sink receives are also handed to the
// frame handler, unconverted.
class QtWebcamFrameSource final : public WebcamFrameSource {
public:
    QtWebcamFrameSource();
    ~QtWebcamFrameSource() override;

    QList<CaptureDevice> videoDevices() const override;
    bool selectDevice(const std::optional<QString>& uniqueID) override;
    bool prepareOutput() override;
    QWidget* makePreview(QWidget* parent) override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;
    void setFrameHandler(FrameHandler handler) override;
    Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) override;

private:
    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    QPointer<QVideoWidget> m_preview;
    QMetaObject::Connection m_frames;
    std::unique_ptr<QVideoWidget> m_ownedPreview;
    std::mutex m_handlerLock;
    FrameHandler m_handler;
};
