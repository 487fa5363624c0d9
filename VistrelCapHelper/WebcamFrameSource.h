#pragma once

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/ObserverToken.h"

#include <QImage>
#include <QList>

#include <functional>
#include <optional>

class QWidget;

// One camera frame as it arrives. Turning it into an image is the costly step, so the
// webcam window does it only for the frame it keeps.
class WebcamFrame {
public:
    virtual ~WebcamFrame();
    // The frame as a premultiplied 32-bit image; null when it cannot be read.
    virtual QImage toImage() const = 0;
};

// Where the webcam window gets its cameras, its live image and its frames: Qt Multimedia in
// the helper, fakes in tests.
class WebcamFrameSource {
public:
    using FrameHandler = std::function<void(const WebcamFrame& frame)>;

    virtual ~WebcamFrameSource();

    // The cameras, in the order the window lists them.
    virtual QList<CaptureDevice> videoDevices() const = 0;
    // Replaces the camera input with that of `uniqueID` (none for no input); false when the
    // camera's input cannot be made, which leaves no input.
    virtual bool selectDevice(const std::optional<QString>& uniqueID) = 0;
    // Makes the frame output; false when it cannot be made.
    virtual bool prepareOutput() = 0;
    // The live image, a child of `parent`.
    virtual QWidget* makePreview(QWidget* parent) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
    // Frames go to `handler`, on any thread; an empty handler detaches, and once this returns
    // no call of the previous handler runs any more.
    virtual void setFrameHandler(FrameHandler handler) = 0;
    // Called on the main thread when a camera is connected or disconnected.
    virtual Platform::ObserverToken observeDeviceChanges(std::function<void()> handler) = 0;
};
