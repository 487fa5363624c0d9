#pragma once

#include "Common/VistrelCommon/Devices/DeviceSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {
class UserDefaults;
}

// One system permission that capturing needs, as the permissions window lists it. Linux has
// no per-application privacy permissions, so each item reads what does decide whether the
// feature works: the display server, a device that opens, a readable folder, the
// accessibility bus. Automation of browsers does not apply and has no item.
class PermissionItem {
public:
    // 0 not requested yet, 1 granted, 2 requested and not granted.
    enum Status { NotRequested = 0, Granted = 1, Denied = 2 };

    virtual ~PermissionItem() = default;
    virtual QString identifier() const = 0;
    virtual QString title() const = 0;
    virtual QString purpose() const = 0;
    virtual QString iconName() const = 0;
    virtual int status() const = 0;
    // What the window says of the state; empty for the status's own words.
    virtual QString stateText() const { return {}; }
    // Whether asking (or, when denied, repairing) does anything now; the window offers a
    // button only then.
    virtual bool canAct() const = 0;
    // Whether the state is one the user should hear of at launch: something capturing needs
    // that is there but does not work.
    virtual bool needsAttention() const { return false; }
    // Asks (where there is anything to ask) and calls `done` once it is answered.
    virtual void askForPermission(std::function<void()> done) = 0;
    virtual void fixDeniedPermission(std::function<void()> done) = 0;
    virtual void resetToInitialState() = 0;
};

// What the items read of the system; `current()` asks the real one, tests give their own.
struct PermissionSystem {
    Platform::UserDefaults* preferences = nullptr; // the editor's own
    std::function<bool()> isX11;
    std::function<bool()> isWayland;
    std::function<bool()> screenshotPortalAvailable;
    // A device of the kind exists (unset: always), and it opens.
    std::function<bool(DeviceSource::MediaType)> deviceExists;
    std::function<bool(DeviceSource::MediaType)> deviceOpens;
    // A sound server answers (unset: always), and it has a monitor of the output.
    std::function<bool()> soundServerRunning;
    std::function<bool()> systemAudioAvailable;
    std::function<QString()> documentsFolder;
    // The folders of the desktop's own screenshots and screencasts, which their import reads.
    std::function<QStringList()> screenshotFolders;
    std::function<bool()> accessibilityEnabled;
    // Asks the desktop to turn accessibility on; true when it took the request.
    std::function<bool()> enableAccessibility;
    // "<major>.<minor>" of the running system.
    std::function<QString()> systemVersion;
    static PermissionSystem current();
};

class VistrelPermissions {
public:
    VistrelPermissions() = delete;

    static constexpr const char* kLastSystemRunKey = "lastMacOSrun";
    static constexpr const char* kScrollingRequestedKey =
        "hasRequestedVistrelScrollingPermissionKey";
    static constexpr const char* kDocumentsRequestedKey =
        "hasRequestedVistrelDocumentsPermissionKey";
    static constexpr const char* kDesktopRequestedKey = "hasRequestedVistrelDesktopPermissionKey";
    static constexpr const char* kScreenRequestedKey = "hasRequestedVistrelScreenPermissionKey";

    // A new list: screen, microphone, camera, system audio, scrolling, Documents, Desktop.
    // When the system's version changed since the last list, every item is reset first and
    // the version stored.
    static std::vector<std::unique_ptr<PermissionItem>> allPermissions();
    static std::vector<std::unique_ptr<PermissionItem>>
    allPermissions(const PermissionSystem& system);
    // The system's version changed since the last reset (or none was stored).
    static bool systemVersionChanged(const PermissionSystem& system);
    // The version changed and an item needs the user's attention (a device that does not
    // open, a sound server without a monitor, an unreadable Documents folder, the portal not
    // yet met under Wayland): on X11 with everything working there is nothing to show.
    static bool shouldShowWindowOnLaunch();
    static bool shouldShowWindowOnLaunch(const PermissionSystem& system);
    // The launch's look: the window when it should show (its list does the reset), else the
    // reset alone after a version change, so that the next launch asks nothing.
    static void checkOnLaunch(const PermissionSystem& system,
                              const std::function<void()>& showWindow);
    // The major and minor number of a version text ("12.4.1" -> "12.4", "12" -> "12").
    static QString majorMinor(const QString& version);
};
