/*
 * Answers device queries through one replaceable process-wide lookup, guarded by a mutex; with
 * none installed, each query gives no device.
 */
#include "Common/VistrelCommon/CaptureDeviceStandIn.h"

#include <mutex>

namespace {
std::mutex mutex;
CaptureDeviceStandIn::Lookup& lookup() {
    static CaptureDeviceStandIn::Lookup installed;
    return installed;
}
} // namespace

void CaptureDeviceStandIn::setLookup(Lookup newLookup) {
    const std::lock_guard lock(mutex);
    lookup() = std::move(newLookup);
}

std::optional<CaptureDeviceStandIn::DeviceState>
CaptureDeviceStandIn::deviceWithUniqueID(const QString& uniqueID) {
    // The lookup is copied under the lock and called after its release, so it may itself call
    // setLookup without deadlocking on the non-recursive mutex.
    Lookup current;
    {
        const std::lock_guard lock(mutex);
        current = lookup();
    }
    return current ? current(uniqueID) : std::nullopt;
}
