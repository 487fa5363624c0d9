/*
 * Keeps the chosen camera's id and pairs it with the cameras the source lists. The choice is read
 * from the shared store once, at construction, and written back when it changes. It is not checked
 * against the list, so it may name a camera that is not connected. The lookups go through the
 * virtual cameraDevices, where none means no access and an empty list means access but no camera.
 */
#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"

#include "Common/VistrelCommon/Devices/DeviceChoiceStore.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"

const QString kCameraDevice = QStringLiteral("videoCameraDevice");

CameraDeviceListController::CameraDeviceListController(DeviceSource* source)
    : m_source(source ? source : &DeviceSource::shared()) {
    if (DeviceChoiceStore* store = DeviceChoiceStore::shared())
        m_currentCameraID = store->stringForKey(kCameraDevice);
}

CameraDeviceListController::~CameraDeviceListController() = default;

std::optional<QList<CaptureDevice>> CameraDeviceListController::cameraDevices() const {
    if (!m_source->isAuthorized(DeviceSource::MediaType::Video)) {
        m_source->requestAccess(DeviceSource::MediaType::Video);
        return std::nullopt;
    }
    return m_source->devices(DeviceSource::MediaType::Video);
}

void CameraDeviceListController::setCurrentCameraID(const std::optional<QString>& uniqueID) {
    const bool changed = uniqueID != m_currentCameraID;
    m_currentCameraID = uniqueID;
    if (!changed)
        return;
    // Clearing the choice removes the key, so a controller made later starts with none. Without a
    // store the choice lives only in this object.
    if (DeviceChoiceStore* store = DeviceChoiceStore::shared()) {
        if (uniqueID)
            store->setString(*uniqueID, kCameraDevice);
        else
            store->removeObjectForKey(kCameraDevice);
    }
}

// A sole camera is returned whatever the choice; with several, no choice gives the first and an
// unlisted choice gives none.
std::optional<CaptureDevice> CameraDeviceListController::currentCaptureDevice() const {
    const std::optional<QList<CaptureDevice>> devices = cameraDevices();
    if (!devices || devices->isEmpty())
        return std::nullopt;
    const std::optional<QString> chosen = currentCameraID();
    if (devices->size() > 1 && chosen) {
        for (const CaptureDevice& device : *devices)
            if (device.uniqueID == *chosen)
                return device;
        return std::nullopt;
    }
    return devices->first();
}

std::optional<QString>
CameraDeviceListController::idForCameraDeviceTitle(const QString& title) const {
    const std::optional<QList<CaptureDevice>> devices = cameraDevices();
    if (!devices)
        return std::nullopt;
    // The first camera with the title wins when several share it.
    for (const CaptureDevice& device : *devices)
        if (device.localizedName == title)
            return device.uniqueID;
    return std::nullopt;
}

bool CameraDeviceListController::devicesExist() const {
    const std::optional<QList<CaptureDevice>> devices = cameraDevices();
    return devices && !devices->isEmpty();
}
