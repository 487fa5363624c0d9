#pragma once

#include "Common/VistrelCommon/Devices/CaptureDevice.h"
#include "Platform/Core/Object.h"

#include <QList>

#include <optional>

class DeviceSource;

// The shared-preferences key of the chosen camera.
extern const QString kCameraDevice; // "videoCameraDevice"

// The list of cameras, the chosen one and the camera to record from. A subclass that
// supplies another list changes the capture device, the title lookup and devicesExist too.
class CameraDeviceListController : public Platform::Object {
public:
    // The chosen camera is the one stored in the shared preferences, if any.
    explicit CameraDeviceListController(DeviceSource* source = nullptr);
    ~CameraDeviceListController() override;

    QString className() const override { return QStringLiteral("CameraDeviceListController"); }

    // None while camera access is not granted (and access is asked for again).
    virtual std::optional<QList<CaptureDevice>> cameraDevices() const;
    virtual std::optional<QString> currentCameraID() const { return m_currentCameraID; }
    void setCurrentCameraID(const std::optional<QString>& uniqueID);
    std::optional<CaptureDevice> currentCaptureDevice() const;
    std::optional<QString> idForCameraDeviceTitle(const QString& title) const;
    bool devicesExist() const;

private:
    DeviceSource* m_source;
    std::optional<QString> m_currentCameraID;
};
