/*
 * Answers the system-audio question from the given device source, or from the shared one when the
 * argument is null; the URLs are ignored.
 */
#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"

#include "Common/VistrelCommon/Devices/DeviceSource.h"

bool AurixAudioInstaller::systemAudioInstalled(const DeviceSource* source) {
    return (source ? *source : DeviceSource::shared()).hasMonitorSource();
}

void AurixAudioInstaller::promptUserToInstallWithUrl(const QUrl&) {}

void AurixAudioInstaller::promptUserToUninstallWithUrl(const QUrl&) {}

void AurixAudioInstaller::installNoPromptWithUrl(const QUrl&) {}
