/*
 * Builds the items of the permissions window and decides at launch whether that window has to
 * open. Items compute their state on demand through the functions of a PermissionSystem, of which
 * they hold a copy, and remember across runs only that the user was asked, as flags in the
 * preferences. The stored system version steers the rest: while it differs from the running one,
 * the launch check probes the items, and building the full list clears the flags and stores the
 * new version. The check therefore has to come before the list is built, since afterwards the
 * version no longer counts as changed.
 */
#include "QuorbitEditor/Shell/VistrelPermissions.h"

#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Accessibility/AccessibilityStatus.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PlugIns.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalScreenshot.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The English wording itself is the key, so editing a literal passed here also changes which entry
// of the table is looked up.
QString text(const char* key) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(key));
}

// The sound server's client is a plug-in, loaded at the first question; without it no server
// is taken to run (the loader logs why).
bool soundServerTakesConnections() {
    using IsRunning = bool (*)();
    // Resolved once per process, and a failed lookup is kept as null just as a found function is.
    // The function itself is called at each question, so a server that starts or stops later is
    // noticed.
    static const auto isRunning = Platform::PlugIns::resolveAs<IsRunning>(
        QStringLiteral("KRVSoundServerCheck.so"), "krvSoundServerIsRunning");
    return isRunning && isRunning();
}

// Whether a screenshot portal could answer on the session bus, running or not. Nothing is started
// by asking.
bool portalAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The interface pointer is dereferenced below, so a missing bus has to end the question here;
    // it counts as no portal.
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QLatin1String(Platform::Display::PortalScreenshot::kService);
    if (bus.interface()->isServiceRegistered(service))
        return true;
    // The portal is started on demand: a service that can be activated counts.
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    // An error reply is not valid and counts as no portal as well.
    return activatable.isValid() && activatable.value().contains(service);
}

// Probes the default device of the kind by opening it. No device, or one the source does not
// authorize, answers false before anything is opened.
bool deviceOfKindOpens(DeviceSource::MediaType type) {
    DeviceSource& source = DeviceSource::shared();
    const auto device = source.defaultDevice(type);
    if (!device || !source.isAuthorized(type))
        return false;
    if (type == DeviceSource::MediaType::Audio)
        return source.openAudioMeter(device->uniqueID) != nullptr;
    // Cameras are named by their device node; one that does not open is of no use.
    if (device->uniqueID.startsWith(QStringLiteral("/dev/"))) {
        // Read and write are both asked for, so a node the user may only read counts as not
        // opening. O_NONBLOCK keeps the probe from waiting on the driver, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        const int fd = ::open(QFile::encodeName(device->uniqueID).constData(),
                              O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    // A camera whose identifier is not a path under /dev/ arrives here without a probe and counts
    // as opening.
    return true;
}

// A folder needs both rights: read to list its names, execute to reach the files in it. With one
// of them missing, or with an empty path, the answer is false.
bool folderReadable(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && info.isReadable() && info.isExecutable();
}

// An item whose asking is remembered under a key of the editor's preferences.
class MarkedItem : public PermissionItem {
public:
    // The system is copied, so the caller's struct may go away, but the preferences it points to
    // are not owned and must outlive the item. The key is kept as a bare pointer and has to be a
    // constant that lives as long as the program.
    MarkedItem(const PermissionSystem& system, const char* key) : m_system(system), m_key(key) {}

    // Asking only marks the item as asked; there is nothing to fix: both answer at once.
    void askForPermission(std::function<void()> done) override {
        // The flag is written before the callback runs, so a callback that reads status() again
        // sees the new state.
        setRequested(true);
        if (done)
            done();
    }
    void fixDeniedPermission(std::function<void()> done) override {
        if (done)
            done();
    }

protected:
    bool requested() const { return m_system.preferences->boolForKey(QLatin1String(m_key)); }
    void setRequested(bool value) { m_system.preferences->setBool(value, QLatin1String(m_key)); }
    // Writes false instead of removing the key.
    void resetToInitialState() override { setRequested(false); }

    PermissionSystem m_system;
    const char* m_key;
};

// The only item whose meaning depends on the display server. Under Wayland it starts at
// NotRequested; once asked, it is Granted with a portal and Denied without one. On X11 the flag is
// not read at all.
class ScreenPermission final : public MarkedItem {
public:
    explicit ScreenPermission(const PermissionSystem& system)
        : MarkedItem(system, VistrelPermissions::kScreenRequestedKey) {}
    QString identifier() const override { return QStringLiteral("screen"); }
    QString title() const override { return text("Screen Recording"); }
    QString purpose() const override {
        return text("Required to capture images and videos of the screen.");
    }
    QString iconName() const override { return QStringLiteral("screen-recording"); }
    int status() const override {
        // An X server lets every client read the screen.
        if (m_system.isX11())
            return Granted;
        // Under Wayland only the portal's screenshot works, with the user's consent each time.
        if (m_system.isWayland()) {
            if (!requested())
                return NotRequested;
            return m_system.screenshotPortalAvailable() ? Granted : Denied;
        }
        // Neither X11 nor Wayland was detected, so there is no known way to read the screen.
        return Denied;
    }
    // Under Wayland the first look tells that the portal asks at each capture.
    bool canAct() const override { return m_system.isWayland() && status() == NotRequested; }
    // NotRequested counts too: under Wayland an item not yet asked draws attention even when the
    // portal is there.
    bool needsAttention() const override { return status() != Granted; }
};

// An item whose state the system decides alone: asking and fixing only answer at once.
class NothingToAskItem : public PermissionItem {
public:
    void askForPermission(std::function<void()> done) override {
        if (done)
            done();
    }
    void fixDeniedPermission(std::function<void()> done) override {
        if (done)
            done();
    }
    void resetToInitialState() override {}
};

// Tells three situations apart with two statuses. No device is Denied with the text "None
// connected" and draws no attention; a device that fails to open is Denied and does draw it; one
// that opens is Granted. NotRequested does not occur.
class DevicePermission final : public NothingToAskItem {
public:
    DevicePermission(const PermissionSystem& system, DeviceSource::MediaType type)
        : m_system(system), m_type(type) {}
    QString identifier() const override {
        return m_type == DeviceSource::MediaType::Audio ? QStringLiteral("microphone")
                                                        : QStringLiteral("camera");
    }
    QString title() const override {
        return m_type == DeviceSource::MediaType::Audio ? text("Microphone") : text("Camera");
    }
    QString purpose() const override {
        return m_type == DeviceSource::MediaType::Audio
                   ? text("Enable to record audio with your videos.")
                   : text("Enable to capture images and videos from your camera.");
    }
    QString iconName() const override {
        return m_type == DeviceSource::MediaType::Audio ? QStringLiteral("microphone")
                                                        : QStringLiteral("webcam");
    }
    // Nothing to ask on Linux: a device that exists and opens is granted.
    int status() const override {
        // Existence is tested first, so a missing device is not probed. Nothing is cached: each
        // call to status(), stateText() or needsAttention() probes anew.
        return exists() && m_system.deviceOpens(m_type) ? Granted : Denied;
    }
    QString stateText() const override {
        if (!exists())
            return text("None connected");
        return m_system.deviceOpens(m_type) ? QString() : text("Cannot be opened");
    }
    bool canAct() const override { return false; }
    bool needsAttention() const override { return exists() && !m_system.deviceOpens(m_type); }

private:
    // An unset function means the device exists. The test is needed because calling an empty
    // std::function throws; deviceOpens has no such default and must be set.
    bool exists() const { return !m_system.deviceExists || m_system.deviceExists(m_type); }

    PermissionSystem m_system;
    DeviceSource::MediaType m_type;
};

// Has no Denied state: without a monitor source the item reports NotRequested, and stateText()
// gives the reason.
class SystemAudioPermission final : public NothingToAskItem {
public:
    explicit SystemAudioPermission(const PermissionSystem& system) : m_system(system) {}
    QString identifier() const override { return QStringLiteral("systemAudio"); }
    QString title() const override { return text("System Audio"); }
    // The sound server's monitor of the output is what records it: there is nothing to
    // install, and the purpose says what the item is.
    QString purpose() const override {
        return text("Records what the computer plays, from the sound server's monitor of the "
                    "output.");
    }
    QString iconName() const override { return QStringLiteral("system-audio"); }
    int status() const override { return m_system.systemAudioAvailable() ? Granted : NotRequested; }
    // The server is asked about first, because without one the missing monitor is only a
    // consequence and the text should name the cause.
    QString stateText() const override {
        if (!serverRunning())
            return text("No sound server");
        return m_system.systemAudioAvailable() ? QString() : text("No monitor source");
    }
    bool canAct() const override { return false; }
    // A machine without a sound server stays quiet at launch; a server that runs but offers no
    // monitor does not.
    bool needsAttention() const override {
        return serverRunning() && !m_system.systemAudioAvailable();
    }

private:
    // Unset counts as running, as with deviceExists above.
    bool serverRunning() const {
        return !m_system.soundServerRunning || m_system.soundServerRunning();
    }

    PermissionSystem m_system;
};

class ScrollingPermission final : public MarkedItem {
public:
    explicit ScrollingPermission(const PermissionSystem& system)
        : MarkedItem(system, VistrelPermissions::kScrollingRequestedKey) {}
    QString identifier() const override { return QStringLiteral("scrolling"); }
    QString title() const override { return text("Scrolling Capture"); }
    QString purpose() const override {
        return text("Enable to automatically scroll applications while capturing.");
    }
    QString iconName() const override {
        return QStringLiteral("scrollingCapture-VerticalHorizontal");
    }
    // Before the user has asked, accessibility is not looked at, so the item reads NotRequested
    // even on a desktop that already has it on.
    int status() const override {
        if (!requested())
            return NotRequested;
        return m_system.accessibilityEnabled() ? Granted : Denied;
    }
    // Both ask the desktop to switch its accessibility on.
    bool canAct() const override { return status() != Granted; }
    void askForPermission(std::function<void()> done) override {
        if (!m_system.accessibilityEnabled())
            m_system.enableAccessibility();
        // Set whether or not the desktop took the request. If accessibility stays off, the item
        // moves from NotRequested to Denied, and the next step is fixDeniedPermission() instead of
        // asking.
        setRequested(true);
        if (done)
            done();
    }
    // Sends the request again and leaves the flag alone. The callback means that the request was
    // made; whether it worked shows in the next status().
    void fixDeniedPermission(std::function<void()> done) override {
        m_system.enableAccessibility();
        if (done)
            done();
    }
};

class FolderPermission final : public MarkedItem {
public:
    // The base is built before m_documents exists, which is why the key is chosen from the
    // parameter. Building the Documents item writes to the preferences, so even the launch check,
    // which creates one, stores that flag.
    FolderPermission(const PermissionSystem& system, bool documents)
        : MarkedItem(system, documents ? VistrelPermissions::kDocumentsRequestedKey
                                       : VistrelPermissions::kDesktopRequestedKey),
          m_documents(documents) {
        // The Documents folder is required: it never counts as not requested.
        if (m_documents)
            setRequested(true);
    }
    QString identifier() const override {
        return m_documents ? QStringLiteral("documents") : QStringLiteral("screenshotFolders");
    }
    QString title() const override {
        return m_documents ? text("Documents Folder (Required)") : text("Screenshot Folders");
    }
    QString purpose() const override {
        return m_documents ? text("Required to access captures in Library.")
                           : text("Enable to open system screen captures directly into Vistrel.");
    }
    QString iconName() const override {
        return m_documents ? QStringLiteral("documents") : QStringLiteral("desktop");
    }
    // For the screenshot folders one bad folder is enough: a missing one beside a readable one
    // gives Granted, an existing one without read access gives Denied, and an empty list gives
    // Granted.
    int status() const override {
        if (!requested())
            return NotRequested;
        if (m_documents)
            return folderReadable(m_system.documentsFolder()) ? Granted : Denied;
        // A folder the desktop has not made yet hides nothing; one that is there must be readable.
        for (const QString& folder : m_system.screenshotFolders())
            if (QFileInfo::exists(folder) && !folderReadable(folder))
                return Denied;
        return Granted;
    }
    // Documents is skipped because its flag is set only in the constructor; clearing it here would
    // leave the item just built at NotRequested.
    void resetToInitialState() override {
        if (!m_documents)
            setRequested(false);
    }
    // Asking for the screenshot folders is the user's yes to reading them; a folder that
    // cannot be read is the system's to repair, and so is Documents.
    bool canAct() const override { return !m_documents && status() == NotRequested; }
    bool needsAttention() const override { return m_documents && status() == Denied; }

private:
    bool m_documents;
};

// A null result is read by systemVersionChanged() as no version stored.
QString storedVersion(const PermissionSystem& system) {
    return system.preferences->stringForKey(QLatin1String(VistrelPermissions::kLastSystemRunKey));
}

} // namespace

// Stores functions, not answers, so the items see changes that happen while the window is open.
PermissionSystem PermissionSystem::current() {
    PermissionSystem system;
    // Points to the shared defaults; neither this struct nor its copies own them.
    system.preferences = &Platform::UserDefaults::standardUserDefaults();
    using Kind = Platform::Display::DisplayServer::Kind;
    system.isX11 = [] { return Platform::Display::DisplayServer::detect() == Kind::X11; };
    system.isWayland = [] { return Platform::Display::DisplayServer::detect() == Kind::Wayland; };
    system.screenshotPortalAvailable = portalAvailable;
    // Asked of the cheap signs first, so that a machine without them never brings up the
    // media devices (whose sound client would start a sound server): a microphone is read
    // through the sound server, a camera is a video device node.
    system.deviceExists = [](DeviceSource::MediaType type) {
        if (type == DeviceSource::MediaType::Audio) {
            if (!soundServerTakesConnections())
                return false;
        } else if (QDir(QStringLiteral("/dev"))
                       .entryList({QStringLiteral("video*")}, QDir::System)
                       .isEmpty()) {
            return false;
        }
        // The signs above can only rule a device out. Whether there is one is decided by the media
        // source.
        return DeviceSource::shared().defaultDevice(type).has_value();
    };
    system.deviceOpens = deviceOfKindOpens;
    system.soundServerRunning = soundServerTakesConnections;
    system.systemAudioAvailable = [] { return AurixAudioInstaller::systemAudioInstalled(); };
    system.documentsFolder = [] { return Platform::Paths::documents(); };
    system.screenshotFolders = [] { return URLVistrelDirectories::systemCaptureFolders(); };
    system.accessibilityEnabled = Platform::Accessibility::isAccessibilityEnabled;
    system.enableAccessibility = Platform::Accessibility::enableAccessibility;
    // Only two numbers are kept, so going from 22.04.3 to 22.04.4 is no change of version and
    // resets nothing.
    system.systemVersion = [] {
        return VistrelPermissions::majorMinor(QSysInfo::productVersion());
    };
    return system;
}

// Works on text, so a leading zero survives: "22.04.3" gives "22.04". A version that does not
// begin with a digit, such as "unknown", comes back whole apart from outer spaces, which still
// serves for the comparison.
QString VistrelPermissions::majorMinor(const QString& version) {
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(version.trimmed());
    if (!match.hasMatch())
        return version.trimmed();
    // The second group is empty when no digits follow the first number, so "12" and "12." both
    // give "12".
    return match.captured(2).isEmpty() ? match.captured(1)
                                       : match.captured(1) + QLatin1Char('.') + match.captured(2);
}

std::vector<std::unique_ptr<PermissionItem>> VistrelPermissions::allPermissions() {
    return allPermissions(PermissionSystem::current());
}

// More than a getter: after a version change it clears the flags of the screen, scrolling and
// screenshot folder items. The other items' resets do nothing.
std::vector<std::unique_ptr<PermissionItem>>
VistrelPermissions::allPermissions(const PermissionSystem& system) {
    std::vector<std::unique_ptr<PermissionItem>> items;
    items.push_back(std::make_unique<ScreenPermission>(system));
    items.push_back(std::make_unique<DevicePermission>(system, DeviceSource::MediaType::Audio));
    items.push_back(std::make_unique<DevicePermission>(system, DeviceSource::MediaType::Video));
    items.push_back(std::make_unique<SystemAudioPermission>(system));
    items.push_back(std::make_unique<ScrollingPermission>(system));
    items.push_back(std::make_unique<FolderPermission>(system, true));
    items.push_back(std::make_unique<FolderPermission>(system, false));
    if (systemVersionChanged(system)) {
        for (const auto& item : items)
            item->resetToInitialState();
        // Ends the changed state. Without it every new list would clear the user's answers again.
        system.preferences->setObject(system.systemVersion(), QLatin1String(kLastSystemRunKey));
    }
    return items;
}

bool VistrelPermissions::shouldShowWindowOnLaunch() {
    return shouldShowWindowOnLaunch(PermissionSystem::current());
}

bool VistrelPermissions::systemVersionChanged(const PermissionSystem& system) {
    const QString stored = storedVersion(system);
    // In Qt a null string equals an empty one, so the null test keeps "none stored" a change even
    // if the running version were empty. Any difference counts, a step back from 12.5 to 12.4
    // included.
    return stored.isNull() || stored != system.systemVersion();
}

bool VistrelPermissions::shouldShowWindowOnLaunch(const PermissionSystem& system) {
    // On an ordinary launch the check ends here, with no device opened and no bus asked.
    if (!systemVersionChanged(system))
        return false;
    // Read before any reset: what needs attention does not hang on what was asked.
    std::vector<std::unique_ptr<PermissionItem>> items;
    items.push_back(std::make_unique<ScreenPermission>(system));
    items.push_back(std::make_unique<DevicePermission>(system, DeviceSource::MediaType::Audio));
    items.push_back(std::make_unique<DevicePermission>(system, DeviceSource::MediaType::Video));
    items.push_back(std::make_unique<SystemAudioPermission>(system));
    // The scrolling and screenshot folder items are left out: their needsAttention() is false in
    // every state, so they could not alter the result.
    items.push_back(std::make_unique<FolderPermission>(system, true));
    // Stops at the first item that needs attention, so a later device is not probed once an
    // earlier item has settled the answer.
    return std::any_of(items.begin(), items.end(),
                       [](const auto& item) { return item->needsAttention(); });
}

// Nothing is reset here in the first branch; that is left to the list the window builds. With an
// empty showWindow the version therefore stays changed, and the next launch faces the same
// question.
void VistrelPermissions::checkOnLaunch(const PermissionSystem& system,
                                       const std::function<void()>& showWindow) {
    if (shouldShowWindowOnLaunch(system)) {
        if (showWindow)
            showWindow();
    } else if (systemVersionChanged(system)) {
        // Called for its side effects, the reset and the stored version; the items are dropped at
        // once.
        allPermissions(system);
    }
}
