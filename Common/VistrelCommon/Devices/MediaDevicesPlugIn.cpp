// The entry of the media-devices plug-in: the one place where a program's deferred device
// source meets Qt Multimedia.
#include "Common/VistrelCommon/Devices/QtMediaDeviceSource.h"
#include "Libraries/KRVCapture/SoundServer.h"

#include <QString>

extern "C" __attribute__((visibility("default"))) DeviceSource* vistrelMakeMediaDeviceSource() {
    return new QtMediaDeviceSource();
}

extern "C" __attribute__((visibility("default"))) bool vistrelDefaultMicrophoneName(QString* name) {
    const std::optional<std::string> found = KRVCapture::SoundServer::defaultSourceName();
    if (found && name)
        *name = QString::fromStdString(*found);
    return found.has_value();
}
