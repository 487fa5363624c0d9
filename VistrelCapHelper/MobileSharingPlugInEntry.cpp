// The entry points of the mobile-sharing plug-in: the one place where the helper program
// meets the controller that links the sharing server.
#include "Platform/Desktop/SleepWakeSource.h"
#include "VistrelCapHelper/MobileSharingPlugIn.h"
#include "VistrelCapHelper/VistrelConnectController.h"

extern "C" __attribute__((visibility("default"))) void
vistrelStartMobileSharing(const MobileSharingHooks* hooks) {
    if (!hooks || VistrelConnectController::sharedInstance())
        return;
    VistrelConnectController::Services services;
    services.showProgress = hooks->showProgress;
    services.endProgress = hooks->endProgress;
    services.notify = hooks->notify;
    services.writeCaptureInfo = hooks->writeCaptureInfo;
    services.alternateKeyHeld = hooks->alternateKeyHeld;
    // Sleep is what it governs in this process: the mobile-sharing listener stops before it.
    services.sleepWake = Platform::SleepWakeSource::system(
        QStringLiteral("Vistrel Capture Helper"), QStringLiteral("Stopping mobile sharing"));
    VistrelConnectController::setSharedInstance(
        VistrelConnectController::create(std::move(services)));
}

extern "C" __attribute__((visibility("default"))) void vistrelShowMobileSharingWindow() {
    if (auto* controller = VistrelConnectController::sharedInstance())
        controller->showConnectMobileDevicesPanel();
}

extern "C" __attribute__((visibility("default"))) void vistrelEndMobileSharing() {
    VistrelConnectController::setSharedInstance(nullptr);
}
