#pragma once

#include <QUrl>

class DeviceSource;

// The front the applications ask about system-audio capture. On Linux the sound server's
// monitor sources capture system audio, so there is nothing to install: the component counts
// as installed when a monitor source exists, and the install and remove actions do nothing
// (nothing is ever downloaded or run).
class AurixAudioInstaller {
public:
    static bool systemAudioInstalled(const DeviceSource* source = nullptr);
    static void promptUserToInstallWithUrl(const QUrl& url);
    static void promptUserToUninstallWithUrl(const QUrl& url);
    static void installNoPromptWithUrl(const QUrl& url);
};
