#pragma once

#include <QString>

#include <functional>
#include <optional>

// Stand-in for the audio and camera device lists until they are built: what the helpers ask
// of a capture device. Without a lookup installed no device is known.
class CaptureDeviceStandIn {
public:
    CaptureDeviceStandIn() = delete;

    struct DeviceState {
        bool connected = false;
        bool inUseByAnotherApplication = false;
    };
    using Lookup = std::function<std::optional<DeviceState>(const QString& uniqueID)>;

    static void setLookup(Lookup lookup);
    static std::optional<DeviceState> deviceWithUniqueID(const QString& uniqueID);
};
