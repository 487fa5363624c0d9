/*
 * Builds the capture preference pane: permission repair, the system audio component, and two check
 * boxes for handling system screenshots. Clicks on the boxes are written to the settings store,
 * and observers set the boxes when the store changes from elsewhere. Turning on screenshot opening
 * passes through grabCaptureSettingChanged, which takes the setting back if folder access is
 * lacking and can lead through fixDesktopPermission to another try. Installing or removing the
 * audio component is followed by a polling timer, because the pane learns the outcome by asking
 * systemAudioInstalled again.
 */
#include "QuorbitEditor/Preferences/CapturePrefController.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Preferences/PermissionsWindowController.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

const QString kGrabKey = QString::fromLatin1(keySharedPref_GrabCaptureEnabled);
const QString kKeepOriginalKey = QString::fromLatin1(keySharedPref_KeepOriginalSystemCapture);

} // namespace

// Store, clock and permission source get defaults when left empty, so they are used without a
// test. The remaining callbacks may stay empty and are tested where they are called.
CapturePrefController::CapturePrefController(Services services) : m_services(std::move(services)) {
    if (!m_services.shared)
        m_services.shared = &Platform::UserDefaults::standardUserDefaults();
    if (!m_services.clock)
        m_services.clock = &Platform::Clock::system();
    if (!m_services.permissions)
        m_services.permissions = [] { return VistrelPermissions::allPermissions(); };
}

CapturePrefController::~CapturePrefController() {
    delete m_view;
}

QIcon CapturePrefController::paneIcon() const {
    return PreferenceImages::icon(QStringLiteral("Capture"));
}

QString CapturePrefController::humanReadablePaneName() const {
    return text("Capture");
}

// Asks for a fresh list each time and moves the matching item out of it, so the caller owns the
// item and the rest are destroyed. Returns null if the list holds no such item.
std::unique_ptr<PermissionItem> CapturePrefController::desktopPermission() const {
    for (auto& item : m_services.permissions())
        if (item->identifier() == QLatin1String("screenshotFolders"))
            return std::move(item);
    return nullptr;
}

// Hands the whole permission list to the window, not just the screenshot folder item.
void CapturePrefController::fixCapturePermissionsPressed() {
    PermissionsWindowController::showPermissionsWindowWithTitle(
        text("Vistrel needs additional permissions"),
        text("Vistrel needs system level permissions to capture and access images and videos. To "
             "change permissions at a later time, open Capture Preferences."),
        m_services.permissions(), [] {
            HelpLauncher::shared().launchHelpWithRedirect(
                QStringLiteral("HELP_PERMISSIONS_ONBOARDING"));
        });
}

// Prompts for the opposite of the present state: true asks to install, false to uninstall. With no
// systemAudioInstalled callback the component counts as not installed. A repeated press restarts
// the watch from zero.
void CapturePrefController::installUninstallComponentPressed() {
    if (m_services.promptInstallOrUninstall)
        m_services.promptInstallOrUninstall(
            !(m_services.systemAudioInstalled && m_services.systemAudioInstalled()));
    m_kextCheckCount = 0;
    m_timer.cancel();
    // The timer must be running before the immediate look below, since that look cancels it if the
    // state has already changed.
    m_timer = m_services.clock->schedule(
        std::chrono::seconds(1), [this] { updateInstallUninstallButtonText(); }, true);
    // The first look is at once.
    updateInstallUninstallButtonText();
}

// One step of the watch, also used by paneView to give the button its first text. The count goes
// up on each call and the timer stops when it passes 60: the immediate look makes it 1, so an
// unchanged state is polled for 60 more one-second ticks.
void CapturePrefController::updateInstallUninstallButtonText() {
    const bool installed = m_services.systemAudioInstalled && m_services.systemAudioInstalled();
    const QString wanted = installed ? text("Uninstall Component") : text("Install Component");
    if (m_installButton && m_installButton->text() != wanted) {
        m_installButton->setText(wanted);
        // The change has been seen: the watch ends now.
        m_kextCheckCount = 60;
    }
    if (++m_kextCheckCount > 60)
        m_timer.cancel();
}

// Runs after the setting has been stored and reads it back from there. Switching off is always
// accepted; switching on without folder access is undone and offers a repair. An undone attempt
// returns early and is not counted as an event.
void CapturePrefController::grabCaptureSettingChanged() {
    const bool enabled = m_services.shared->boolForKey(kGrabKey);
    if (enabled) {
        const auto desktop = desktopPermission();
        // A missing permission item is treated like a denied one, so the setting cannot stay on
        // without a known status.
        const int status = desktop ? desktop->status() : PermissionItem::Denied;
        if (status == PermissionItem::NotRequested || status == PermissionItem::Denied) {
            // The setting is taken back before the alert appears, so cancelling needs no further
            // work. setChecked does not emit clicked, so resetting the box does not call this
            // method again.
            m_services.shared->setBool(false, kGrabKey);
            if (m_grabCapture)
                m_grabCapture->setChecked(false);
            Platform::Alert alert;
            alert.messageText = text("Requires Screenshot Folder Access");
            alert.informativeText =
                text("Vistrel cannot read the folders your desktop saves screenshots and screen "
                     "recordings in, "
                     "which will prevent it from opening them. You must allow access to them first "
                     "by using "
                     "the \"Fix Capture Permissions\" button in Capture Preferences.");
            alert.buttons = {text("Fix Permission"), text("Cancel")};
            alert.beginSheet(m_view ? m_view->window() : nullptr, [this](int response, bool) {
                if (response == Platform::Alert::kFirstButtonReturn)
                    fixDesktopPermission();
            });
            return;
        }
    }
    if (m_services.countEvent)
        m_services.countEvent(enabled ? QStringLiteral("Enabled Grab Capture")
                                      : QStringLiteral("Disabled Grab Capture"));
}

// Reads the status anew instead of relying on what the alert was based on, and does nothing unless
// access is still unrequested or denied. The two cases take different routes but share one
// completion callback.
void CapturePrefController::fixDesktopPermission() {
    auto desktop = desktopPermission();
    if (!desktop)
        return;
    const int status = desktop->status();
    if (status != PermissionItem::NotRequested && status != PermissionItem::Denied)
        return;
    // The plain pointer is taken before ownership moves into the shared holder. The callback
    // captures that holder, so the item lives on after this method returns for as long as a copy
    // of the callback does.
    PermissionItem* item = desktop.get();
    auto keep = std::make_shared<std::unique_ptr<PermissionItem>>(std::move(desktop));
    const auto done = [this, keep] {
        m_services.shared->setBool(true, kGrabKey);
        if (m_grabCapture)
            m_grabCapture->setChecked(true);
        // Turning the setting on goes through the usual check again, so if access is still lacking
        // it is taken back and the alert returns.
        grabCaptureSettingChanged();
    };
    if (status == PermissionItem::NotRequested)
        item->askForPermission(done);
    else
        item->fixDeniedPermission(done);
}

// The size comes from paneView, so the window is left alone until the view has been built.
void CapturePrefController::paneDidShow() {
    // The pane keeps its own size whatever pane the window came from.
    if (m_prefsUIController && m_panelMaxSize.width() > 0 && m_panelMaxSize.height() > 0)
        m_prefsUIController->adjustPrefWindowForPrefPanelSize(m_panelMaxSize);
}

// Creates the view once and hands out the same one later. Rows are numbered by hand here, so a new
// row means renumbering those after it.
QWidget* CapturePrefController::paneView() {
    if (m_view)
        return m_view;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("CapturePrefs"));
    m_view = view;
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(24, 20, 24, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    const auto label = [&](const char* title, int row) {
        auto* l = new QLabel(text(title), view);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, 0);
    };

    label("Permissions:", 0);
    auto* fix = new QPushButton(text("Fix Capture Permissions"), view);
    fix->setObjectName(QStringLiteral("fixCapturePermissions"));
    QObject::connect(fix, &QPushButton::clicked, view, [this] { fixCapturePermissionsPressed(); });
    grid->addWidget(fix, 0, 1, Qt::AlignLeft);
    auto* fixNote = new QLabel(
        text("Screen, microphone, camera and folder access that capturing needs."), view);
    fixNote->setEnabled(false);
    grid->addWidget(fixNote, 1, 1);

    label("System audio:", 2);
    // With an install callback the user gets a button whose text follows the component. Without
    // one there is nothing to press, and a label states whether system audio is available, worked
    // out once while building.
    if (m_services.promptInstallOrUninstall) {
        auto* install = new QPushButton(view);
        install->setObjectName(QStringLiteral("installUninstallComponent"));
        m_installButton = install;
        QObject::connect(install, &QPushButton::clicked, view,
                         [this] { installUninstallComponentPressed(); });
        grid->addWidget(install, 2, 1, Qt::AlignLeft);
    } else {
        const bool available = m_services.systemAudioInstalled && m_services.systemAudioInstalled();
        auto* state = new QLabel(
            available ? text("Recorded from the sound server's monitor of the output.")
                      : text("Not available: the sound server has no monitor of the output."),
            view);
        state->setObjectName(QStringLiteral("systemAudioState"));
        state->setWordWrap(true);
        m_systemAudioState = state;
        grid->addWidget(state, 2, 1);
    }

    label("Screenshots:", 3);
    auto* grab =
        new QCheckBox(text("Open system screenshots and screen recordings in Vistrel"), view);
    grab->setObjectName(QStringLiteral("grabCaptureEnabled"));
    m_grabCapture = grab;
    grab->setChecked(m_services.shared->boolForKey(kGrabKey));
    // The new value must be stored before the check, which reads the store and not the box.
    // Listening to clicked rather than toggled keeps the observer's setChecked below from starting
    // the check.
    QObject::connect(grab, &QCheckBox::clicked, view, [this](bool on) {
        m_services.shared->setBool(on, kGrabKey);
        grabCaptureSettingChanged();
    });
    m_grabToken = m_services.shared->addObserver(kGrabKey, [this](const auto& change) {
        if (m_grabCapture)
            m_grabCapture->setChecked(change.newValue.toBool());
    });
    grid->addWidget(grab, 3, 1);
    auto* keep = new QCheckBox(text("Keep the original file after importing it"), view);
    keep->setObjectName(QStringLiteral("keepOriginalSystemCapture"));
    m_keepOriginal = keep;
    keep->setChecked(m_services.shared->boolForKey(kKeepOriginalKey));
    // Needs no permission check, so the click is simply stored.
    QObject::connect(keep, &QCheckBox::clicked, view,
                     [this](bool on) { m_services.shared->setBool(on, kKeepOriginalKey); });
    m_keepToken = m_services.shared->addObserver(kKeepOriginalKey, [this](const auto& change) {
        if (m_keepOriginal)
            m_keepOriginal->setChecked(change.newValue.toBool());
    });
    grid->addWidget(keep, 4, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    HelpButton* help = HelpButton::fromLayout(view);
    help->setRedirectTarget(QStringLiteral("Capture_Preferences"));
    bottom->addWidget(help);
    grid->addLayout(bottom, 5, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    view->setFixedSize(QSize(600, view->sizeHint().height()));
    // Remembered for paneDidShow, which restores this size after the window has shown another
    // pane.
    m_panelMaxSize = view->size();
    // The new button has no text yet, so this sets one, and the count runs straight past its
    // limit: no polling starts until the button is pressed.
    updateInstallUninstallButtonText();
    return m_view;
}
