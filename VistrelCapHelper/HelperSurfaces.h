#pragma once

#include "Platform/Core/ObserverToken.h"
#include "VistrelCapHelper/HelperCaptureActions.h"

#include <QUrl>

#include <memory>
#include <vector>

class CaptureLauncherController;
class DeviceSource;
class StatusItemController;
class WebPageCaptureWindow;

// What the helper program shows of itself: the tray item with its menu and pop-over, and the
// web-page capture window it opens from a preset or a dropped address (loaded with the browser
// engine at the first one).
class HelperSurfaces {
public:
    // `devices` are those the helper offers (installed as the process's device source), the
    // machine's when null. The capture side is the executor's unless `actions` is given.
    explicit HelperSurfaces(std::shared_ptr<DeviceSource> devices,
                            std::unique_ptr<HelperCaptureActions> actions = {});
    ~HelperSurfaces();

    void applicationDidFinishLaunching();

    // Does nothing while a capture or recording runs.
    void showWebPageCaptureHUD();
    // A drop handed on by the capture window.
    bool performDrop(const QUrl& url);

    StatusItemController& statusItem() { return *m_statusItem; }
    // A transfer's progress (files from a phone): the tray item's icon fills up to `fraction`,
    // and so does the capture window's tab while that window is there; ended on both.
    void showProgress(double fraction);
    void endProgress();
    // The docked capture window, while the shared "useCaptureUI" is on.
    CaptureLauncherController* captureWindow() const { return m_captureWindow.get(); }
    // A capture started (true) or was cleaned up: the capture window steps aside for it when
    // "hideVistrelForCapture" is on, and comes back after it.
    void captureCourseChanged(bool running);
    // The editor's Capture button: the capture window with its welcome when it alone is
    // shown ("useCaptureUI" on, "useCaptureMenu" off), else the tray's capture panel.
    void showHowToCaptureOnboarding();
    // A capture's recording started or ended: the tray item takes its recording form or leaves it.
    void recordingCourseChanged(bool recording);
    HelperCaptureActions& captureActions() { return *m_actions; }
    WebPageCaptureWindow* webPageCaptureWindow() const { return m_webPageWindow.get(); }

private:
    void webPageCaptureFinished(const QVariantMap& userInfo);
    void webPageCaptureCancelled();
    void followShowCaptureWindow();

    std::unique_ptr<HelperCaptureActions> m_actions;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<WebPageCaptureWindow> m_webPageWindow;
    std::unique_ptr<CaptureLauncherController> m_captureWindow;
    std::vector<Platform::ObserverToken> m_observers;
};
