/*
 * Passes each device question on through source(), which makes the real source on the first call
 * and keeps it. Constructing the object loads nothing, but registering for device changes already
 * counts as a question.
 */
#include "Common/VistrelCommon/Devices/DeferredMediaDeviceSource.h"

#include "Platform/Core/PlugIns.h"

#include <QString>

#include <utility>

DeferredMediaDeviceSource::DeferredMediaDeviceSource(std::function<void()> made)
    : m_made(std::move(made)) {}

DeferredMediaDeviceSource::~DeferredMediaDeviceSource() = default;

QList<CaptureDevice> DeferredMediaDeviceSource::devices(MediaType type) const {
    return source().devices(type);
}

std::optional<CaptureDevice> DeferredMediaDeviceSource::defaultDevice(MediaType type) const {
    return source().defaultDevice(type);
}

bool DeferredMediaDeviceSource::isAuthorized(MediaType type) const {
    return source().isAuthorized(type);
}

void DeferredMediaDeviceSource::requestAccess(MediaType type) {
    source().requestAccess(type);
}

Platform::ObserverToken
DeferredMediaDeviceSource::observeDeviceChanges(std::function<void()> handler) {
    return source().observeDeviceChanges(std::move(handler));
}

std::unique_ptr<AudioMeter> DeferredMediaDeviceSource::openAudioMeter(const QString& uniqueID) {
    return source().openAudioMeter(uniqueID);
}

bool DeferredMediaDeviceSource::hasMonitorSource() const {
    return source().hasMonitorSource();
}

DeviceSource& DeferredMediaDeviceSource::source() const {
    if (!m_source) {
        using Factory = DeviceSource* (*)();
        // A factory that cannot be resolved and one that returns null both end in the empty
        // source. That source is kept, so the plug-in is not tried again.
        const auto factory =
            Platform::PlugIns::resolveAs<Factory>(QLatin1String(kPlugInFileName), kFactorySymbol);
        m_source.reset(factory ? factory() : nullptr);
        if (!m_source)
            m_source = DeviceSource::makeEmpty();
        // Runs after the empty fallback too. m_source is already set and m_made is emptied before
        // the call, so a callback that asks for devices neither makes a second source nor runs
        // itself again.
        if (m_made)
            std::exchange(m_made, {})();
    }
    return *m_source;
}
