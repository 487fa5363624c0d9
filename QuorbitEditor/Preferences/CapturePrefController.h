#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"
#include "QuorbitEditor/Shell/VistrelPermissions.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace Platform {
class UserDefaults;
}

// The Capture pane: the permission list, the system-audio component, and the import of
// system screenshots, which needs the folders the desktop saves them in.
class CapturePrefController : public PreferencePaneWithController {
public:
    static constexpr const char* kIdentifier = "prefPaneCapture";

    struct Services {
        Platform::UserDefaults* shared = nullptr;
        Platform::Clock* clock = nullptr;
        std::function<std::vector<std::unique_ptr<PermissionItem>>()> permissions;
        std::function<bool()> systemAudioInstalled;
        // An installer of a system-audio component; without one (Linux needs none: the sound
        // server's monitor records the output) the row says whether system audio can be
        // recorded, and offers no button.
        std::function<void(bool install)> promptInstallOrUninstall;
        // Counts a usage event in the "Editor" category.
        std::function<void(const QString& event)> countEvent;
    };

    explicit CapturePrefController(Services services);
    ~CapturePrefController() override;

    QWidget* paneView() override;
    QString paneIdentifier() const override { return QString::fromLatin1(kIdentifier); }
    QIcon paneIcon() const override;
    QString humanReadablePaneName() const override;
    void paneDidShow() override;

    void fixCapturePermissionsPressed();
    void installUninstallComponentPressed();
    void updateInstallUninstallButtonText();
    void grabCaptureSettingChanged();
    // The alert's "Fix Permission": asks for Desktop access or repairs it, then tries again.
    void fixDesktopPermission();

    QPushButton* installUninstallComponentButton() const { return m_installButton; }
    // The system-audio row's state when there is no component to install.
    QLabel* systemAudioStateLabel() const { return m_systemAudioState; }
    QCheckBox* grabCaptureCheckBox() const { return m_grabCapture; }
    QCheckBox* keepOriginalCheckBox() const { return m_keepOriginal; }
    qint64 kextCheckCount() const { return m_kextCheckCount; }
    bool isWatchingComponent() const { return m_timer.isActive(); }

private:
    std::unique_ptr<PermissionItem> desktopPermission() const;

    Services m_services;
    QPointer<QWidget> m_view;
    QPointer<QPushButton> m_installButton;
    QPointer<QLabel> m_systemAudioState;
    QPointer<QCheckBox> m_grabCapture;
    QPointer<QCheckBox> m_keepOriginal;
    QSize m_panelMaxSize;
    Platform::Timer m_timer;
    qint64 m_kextCheckCount = 0;
    Platform::ObserverToken m_grabToken;
    Platform::ObserverToken m_keepToken;
};
