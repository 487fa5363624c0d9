#pragma once

#include <QString>

// A microphone or camera as the device lists show it.
struct CaptureDevice {
    QString uniqueID;
    QString localizedName;
    bool operator==(const CaptureDevice& other) const = default;
};
