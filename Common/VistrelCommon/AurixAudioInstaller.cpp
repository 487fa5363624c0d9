/*
 * System audio counts as installed when the given device source, or the shared one for null, has a
 * monitor source; the prompt and install calls do nothing.
 */
#include "Common/VistrelCommon/AurixAudioInstaller.h"

#include "Common/VistrelCommon/DeviceSource.h"

bool AurixAudioInstaller::systemAudioInstalled(const DeviceSource* source) {
    return (source ? *source : DeviceSource::shared()).hasMonitorSource();
}

void AurixAudioInstaller::promptUserToInstallWithUrl(const QUrl&) {}

void AurixAudioInstaller::promptUserToUninstallWithUrl(const QUrl&) {}

void AurixAudioInstaller::installNoPromptWithUrl(const QUrl&) {}
