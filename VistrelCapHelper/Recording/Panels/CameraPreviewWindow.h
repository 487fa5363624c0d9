#pragma once

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/Error.h"

#include <QRectF>
#include <QWidget>

#include <memory>

class WebcamFrameSource;

// The live camera image laid exactly over the recorded rectangle: the recorder goes on
// recording that rectangle of the screen, so while this shows the recording shows the
// camera. It ignores input and stands below the recording controls. Frames are y-up points.
class CameraPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // None when the camera's input cannot be made; `error` says so.
    static std::unique_ptr<CameraPreviewWindow> create(const QRectF& captureFrame,
                                                       WebcamFrameSource& source,
                                                       const CaptureDevice& device,
                                                       Platform::Error* error);
    ~CameraPreviewWindow() override;

    // Over the rectangle with the live image; the first showing makes and starts it.
    void show();
    // Without a compositor a transparent window would show black over the recording: the
    // camera goes out of sight by unmapping, the camera itself running on.
    void hide();
    void remove();
    bool didWakeFromNib() const { return m_didWakeFromNib; }
    QRectF captureFrame() const { return m_captureFrame; }
    QWidget* previewView() const { return m_previewView; }

private:
    CameraPreviewWindow(const QRectF& captureFrame, WebcamFrameSource& source);
    void awakeFromNib();

    QRectF m_captureFrame;
    WebcamFrameSource& m_source;
    QWidget* m_previewView = nullptr;
    bool m_didWakeFromNib = false;
};
