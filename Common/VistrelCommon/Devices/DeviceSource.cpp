/*
 * Provides the process-wide device source and the one without devices that shared() falls back on.
 * The list controllers and the level monitor keep the address of shared() from construction when
 * given no source, so a later install does not reach them and a replaced source must outlive them.
 */
#include "Common/VistrelCommon/Devices/DeviceSource.h"

namespace {

// The inherited isAuthorized answers true, so callers see empty lists rather than refused access.
class EmptyDeviceSource final : public DeviceSource {
public:
    QList<CaptureDevice> devices(MediaType) const override { return {}; }
    std::optional<CaptureDevice> defaultDevice(MediaType) const override { return std::nullopt; }
    Platform::ObserverToken observeDeviceChanges(std::function<void()>) override { return {}; }
    std::unique_ptr<AudioMeter> openAudioMeter(const QString&) override { return nullptr; }
    bool hasMonitorSource() const override { return false; }
};

std::shared_ptr<DeviceSource>& installed() {
    static std::shared_ptr<DeviceSource> source;
    return source;
}

} // namespace

DeviceSource::~DeviceSource() = default;

bool DeviceSource::isAuthorized(MediaType) const {
    return true;
}

void DeviceSource::requestAccess(MediaType) {}

std::unique_ptr<DeviceSource> DeviceSource::makeEmpty() {
    return std::make_unique<EmptyDeviceSource>();
}

DeviceSource& DeviceSource::shared() {
    static const std::unique_ptr<DeviceSource> empty = makeEmpty();
    auto& source = installed();
    return source ? *source : *empty;
}

// Installing null brings the empty source back.
std::shared_ptr<DeviceSource> DeviceSource::install(std::shared_ptr<DeviceSource> source) {
    auto previous = std::move(installed());
    installed() = std::move(source);
    return previous;
}
