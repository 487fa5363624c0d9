/*
 * Keeps the program's tray icon and decides what a click on it does: idle, it toggles the preset
 * pop-over; in the recording form, it opens the recording menu. The icon lives on a
 * StatusNotifierItem where the panel offers a host and on a QSystemTrayIcon elsewhere. A
 * preference adds and removes it, but a recording adds it regardless, and videoCaptureFinished
 * takes it away if the preference is off. The menu is built once and refreshed from the recorder's
 * state and the shared defaults whenever it is about to show.
 */
#include "VistrelCapHelper/StatusItem.h"

#include "Common/CapturePresets/CaptureModeCaptures.h"
#include "Common/VistrelCommon/Devices/AudioDeviceListController.h"
#include "Common/VistrelCommon/Devices/AurixAudioInstaller.h"
#include "Common/VistrelCommon/Devices/CameraDeviceListController.h"
#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelHotkeys/HotkeyManager.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/StatusNotifierItem.h"
#include "Platform/Display/KeyTable.h"
#include "VistrelCapHelper/CapturePresetPopover.h"
#include "VistrelCapHelper/HelperCaptureActions.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

VistrelSharedUserDefaults& shared() {
    return VistrelSharedUserDefaults::standardUserDefaults();
}

// The recording's stop item shows the hot key of the video capture.
const quint32 kVideoMode = captureModeForCaptureType(CaptureProfile::Video);
constexpr quint32 kStartPauseMode = CaptureModes::StartPauseRecording;

// The camera body with its lens, as a path in a 22 x 22 box.
QPainterPath cameraPath() {
    // The hump reaches down to 7.5 and the body begins at 6.5, so the two overlap and unite into
    // one outline. The lens sits at the body's centre, (11, 12.5), and is cut out, leaving a
    // see-through hole.
    QPainterPath body;
    body.addRoundedRect(QRectF(2.5, 6.5, 17, 12), 2.5, 2.5);
    QPainterPath hump;
    hump.addRoundedRect(QRectF(7.5, 3.5, 7, 4), 1, 1);
    QPainterPath outline = body.united(hump);
    QPainterPath lens;
    lens.addEllipse(QPointF(11, 12.5), 3.6, 3.6);
    return outline.subtracted(lens);
}

} // namespace

// The menu is built before any icon exists, so its actions can be used by every later call. The
// icon itself waits for applicationDidFinishLaunching or a recording.
StatusItemController::StatusItemController(HelperCaptureActions& actions, DeviceSource* devices)
    : m_actions(actions), m_devices(devices) {
    buildRecordingMenu();
    m_currentImage = iconImage(Icon::Idle, templateColor());
}

StatusItemController::~StatusItemController() = default;

// Devices handed to the constructor win over the shared source; they are not owned, so they must
// outlive the controller.
DeviceSource& StatusItemController::devices() const {
    return m_devices ? *m_devices : DeviceSource::shared();
}

QColor StatusItemController::templateColor() const {
    // A template image takes the colour the desktop draws text in; "always use the black icon"
    // makes it black whatever the theme.
    if (shared().boolForKey(key(keySharedPref_AlwaysUseBlackIcon)))
        return Qt::black;
    return QApplication::palette().color(QPalette::WindowText);
}

// Starts from a transparent image and paints without scaling, so the path's coordinates are image
// pixels.
QImage StatusItemController::iconImage(Icon icon, const QColor& color) {
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case Icon::Idle:
        painter.fillPath(cameraPath(), color);
        break;
    case Icon::Recording:
        // Drawn in its own colours: the camera with a red recording dot.
        painter.fillPath(cameraPath(), color);
        // Without this the dot would get an outline in the painter's default pen. Its circle spans
        // 13.5 to 21.5 across and 1 to 9 down, so it stays inside the 22 x 22 box.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 40, 40));
        painter.drawEllipse(QPointF(17.5, 5), 4, 4);
        break;
    case Icon::Capturing: {
        // The whole box filled, so a partly filled progress icon reads as a level.
        QPainterPath box;
        box.addRoundedRect(QRectF(1, 1, 20, 20), 3, 3);
        // The reverse of the idle icon: the camera's body becomes clear, while the lens, a hole in
        // the path, is filled.
        painter.fillPath(box.subtracted(cameraPath()), color);
        break;
    }
    }
    return image;
}

// --- the item -----------------------------------------------------------------------------------

void StatusItemController::applicationDidFinishLaunching() {
    // The observation is kept in a member so that later changes of the preference go on reaching
    // the handler, which uses this controller.
    m_showMenuObservation = shared().addObserver(
        key(keySharedPref_ShowCaptureMenu), [this](const Platform::UserDefaults::Change&) {
            // An absent value counts as off.
            if (shared().boolForKey(key(keySharedPref_ShowCaptureMenu)))
                insertCaptureMenu();
            else
                removeCaptureMenu();
        });
    // Takes in the value the preference has at launch. Both create calls do nothing when their
    // object exists, so they do not clash with the observer.
    if (shared().boolForKey(key(keySharedPref_ShowCaptureMenu))) {
        createStatusBarItem();
        createCapturePopover();
    }
}

// Sets up one backend and returns early if an icon is there, which lets the preference, the launch
// and a recording all call it freely.
void StatusItemController::createStatusBarItem() {
    if (hasStatusItem())
        return;
    // Qt's own item on such a host would not say where it was clicked.
    if (Platform::StatusNotifierItem::hostAvailable()) {
        m_notifierItem =
            std::make_unique<Platform::StatusNotifierItem>(QCoreApplication::applicationName());
        m_notifierItem->setToolTip(QStringLiteral("Vistrel"));
        // Has to follow the creation of m_notifierItem, because setIcon passes the picture to
        // whichever item exists at that moment.
        setIcon(iconImage(Icon::Idle, templateColor()));
        connect(m_notifierItem.get(), &Platform::StatusNotifierItem::activated, this,
                [this](const QPoint& at) { iconActivated(int(QSystemTrayIcon::Trigger), at); });
        // Both signals bring the place of the click, which iconActivated stores: it is the one
        // hint of where the icon is on such a host.
        connect(m_notifierItem.get(), &Platform::StatusNotifierItem::contextMenuRequested, this,
                [this](const QPoint& at) { iconActivated(int(QSystemTrayIcon::Context), at); });
        m_notifierItem->show();
        Platform::log(
            QStringLiteral("The status item is shown (on the panel's StatusNotifierItem host)"));
        return;
    }
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(QStringLiteral("Vistrel"));
    setIcon(iconImage(Icon::Idle, templateColor()));
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { iconActivated(int(reason)); });
    // Covers an icon created while the recording form is already on, for instance after the
    // preference was turned off and on again. The other backend needs no menu attached, as
    // iconActivated pops it up.
    if (m_recordingForm)
        m_statusItem->setContextMenu(m_menu.get());
    m_statusItem->show();
    Platform::log(QStringLiteral("The status item is shown (tray available: %@)"),
                  QSystemTrayIcon::isSystemTrayAvailable() ? QStringLiteral("yes")
                                                           : QStringLiteral("no"));
}

void StatusItemController::insertCaptureMenu() {
    createStatusBarItem();
}

// Takes down the icon with whatever hangs on it. The pop-over is hidden but kept, and the menu
// stays too, so a new icon can use both. The last click is forgotten since it belonged to the icon
// now gone.
void StatusItemController::removeCaptureMenu() {
    if (!hasStatusItem())
        return;
    if (m_popover)
        m_popover->hide();
    if (m_statusItem)
        m_statusItem->hide();
    m_statusItem.reset();
    m_notifierItem.reset();
    m_lastClick.reset();
}

void StatusItemController::setIcon(const QImage& image) {
    // Remembered even when no icon is up.
    m_currentImage = image;
    if (m_statusItem)
        m_statusItem->setIcon(QIcon(QPixmap::fromImage(image)));
    if (m_notifierItem)
        m_notifierItem->setIcon(image);
}

QRect StatusItemController::iconGeometry() const {
    if (m_statusItem)
        return m_statusItem->geometry();
    // This backend reports no geometry, so a square of icon size around the last click stands in
    // for it. Before the first click there is nothing to go by and the result is empty.
    if (m_notifierItem && m_lastClick)
        return QRect(*m_lastClick - QPoint(kIconSize / 2, kIconSize / 2),
                     QSize(kIconSize, kIconSize));
    return QRect();
}

void StatusItemController::iconActivated(int reason, std::optional<QPoint> at) {
    // Stored before the reason is looked at, since the menu and the pop-over are placed by it
    // further down.
    if (at)
        m_lastClick = at;
    auto why = QSystemTrayIcon::ActivationReason(reason);
    // A second click soon after the first arrives as a double click: it is a click all the same.
    if (why == QSystemTrayIcon::DoubleClick)
        why = QSystemTrayIcon::Trigger;
    // Middle clicks and unknown reasons end here.
    if (why != QSystemTrayIcon::Trigger && why != QSystemTrayIcon::Context)
        return;
    if (m_recordingForm) {
        // The X tray's context reason shows the menu by itself; a StatusNotifierItem host
        // asks the item to show it.
        if (why == QSystemTrayIcon::Trigger || m_notifierItem)
            popUpRecordingMenu();
        return;
    }
    // Idle, the item has no menu: either button's click is its one action, the pop-over.
    captureStatusItemClicked();
}

// --- the pop-over -------------------------------------------------------------------------------

void StatusItemController::createCapturePopover() {
    if (!m_popover) {
        m_popover = std::make_unique<CapturePresetPopover>(m_actions);
        // The handler leads back into openCapturePopover, which calls this method again; by then
        // m_popover is set, so nothing is created twice.
        m_popover->setOpenHandler([this] { openCapturePopover(); });
    }
}

bool StatusItemController::isPopoverShown() const {
    return m_popover && m_popover->isVisible();
}

// Creates the pop-over if need be, as an icon added by the preference's observer or by a recording
// comes without one. The pointer's position goes along with the icon's geometry, which can be
// empty.
void StatusItemController::openCapturePopover() {
    createCapturePopover();
    m_popover->reloadPresets();
    m_popover->showRelativeTo(iconGeometry(), QCursor::pos());
    Platform::log(QStringLiteral("The preset pop-over is open"));
}

void StatusItemController::captureStatusItemClicked() {
    // A press on the item that takes the activation from the panel finds it still shown (it
    // waits for a lasting deactivation) and closes it.
    if (isPopoverShown()) {
        m_popover->hide();
        return;
    }
    openCapturePopover();
}

// --- the recording form -------------------------------------------------------------------------

void StatusItemController::buildRecordingMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("videoMenuletMenu"));
    auto add = [this](const QString& title, std::function<void()> action) {
        QAction* item = m_menu->addAction(title);
        // The inner lambda copies the action, because the parameter is gone long before the item
        // is clicked.
        connect(item, &QAction::triggered, this, [action] { action(); });
        return item;
    };
    m_stop = add(QStringLiteral("Stop Recording"), [this] { m_actions.stopRecording(); });
    m_pauseResume =
        add(QStringLiteral("Pause Recording"), [this] { m_actions.pauseResumeRecording(); });
    m_cancel = add(QStringLiteral("Cancel Recording"), [this] { m_actions.cancelRecording(); });
    m_menu->addSeparator();
    m_showRecorder =
        add(QStringLiteral("Hide Recorder"), [this] { m_actions.toggleRecorderHUD(); });
    m_menu->addSeparator();
    m_micAudio = add(QStringLiteral("Record Microphone"), [] {
        auto& store = shared();
        // Flips the stored value and not the item's own tick, which Qt has already toggled by the
        // time the handler runs. The key says muted while the item says recorded, so the tick is
        // the opposite of the stored value.
        store.setBool(!store.boolForKey(key(keySharedPref_MuteAudio)),
                      key(keySharedPref_MuteAudio));
    });
    m_systemAudio = add(QStringLiteral("Record System Audio"), [] {
        auto& store = shared();
        store.setBool(!store.boolForKey(key(keySharedPref_SystemAudioEnabled)),
                      key(keySharedPref_SystemAudioEnabled));
    });
    m_webcam = add(QStringLiteral("Record Webcam"), [this] { m_actions.toggleWebcam(); });
    for (QAction* item : {m_micAudio, m_systemAudio, m_webcam})
        item->setCheckable(true);
    // Runs whether the tray or popUpRecordingMenu opens the menu, so a hot key or setting changed
    // in between shows correctly.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        updateRecordingMenu();
        QStringList shown;
        for (QAction* item : m_menu->actions()) {
            if (!item->isVisible() || item->isSeparator())
                continue;
            // Drops the key text after the tab, so a logged line reads like "Stop Recording |
            // Record Microphone [on]".
            QString text = item->text().section(QLatin1Char('\t'), 0, 0);
            if (item->isCheckable() && item->isChecked())
                text += QStringLiteral(" [on]");
            if (!item->isEnabled())
                text += QStringLiteral(" [disabled]");
            shown << text;
        }
        Platform::log(QStringLiteral("The recording menu shows: %@"),
                      shown.join(QStringLiteral(" | ")));
    });
}

void StatusItemController::popUpRecordingMenu() {
    // The host gave the exact place of the click, so the menu opens there. Otherwise it opens at
    // the icon's corner, or at the pointer when the geometry is empty.
    if (m_notifierItem && m_lastClick) {
        m_menu->popup(*m_lastClick);
        return;
    }
    const QRect geometry = iconGeometry();
    m_menu->popup(geometry.isEmpty() ? QCursor::pos() : geometry.topLeft());
}

// Switches between the two meanings of a click. Turning the form off detaches the menu from the
// tray icon, so a right click reaches the pop-over again; the icon stays.
void StatusItemController::showVideoMenuItems(bool show) {
    if (!show) {
        m_recordingForm = false;
        if (m_statusItem)
            m_statusItem->setContextMenu(nullptr);
        return;
    }
    // Ignores the preference, so a recording can be stopped from the tray even by someone who
    // keeps the capture menu off.
    createStatusBarItem();
    if (m_popover)
        m_popover->hide();
    m_systemAudio->setVisible(AurixAudioInstaller::systemAudioInstalled(&devices()) &&
                              !m_systemAudioInUse);
    m_systemAudioInUse = false;
    // Devices are looked up here and not when the menu opens. A camera plugged in later gets its
    // item at the next call with true.
    m_webcam->setVisible(CameraDeviceListController(&devices()).devicesExist());
    m_micAudio->setVisible(!AudioDeviceListController(&devices()).audioDevices().isEmpty());
    m_recordingForm = true;
    if (m_statusItem)
        m_statusItem->setContextMenu(m_menu.get());
    updateRecordingMenu();
}

// Copies the current state into the items and leaves their visibility alone. Without a recording,
// Stop, Pause and Cancel are greyed out, while the recorder and the three source items can still
// be used.
void StatusItemController::updateRecordingMenu() {
    using State = HelperCaptureActions::RecordingState;
    const State state = m_actions.recordingState();
    const bool active = state != State::None;
    m_stop->setEnabled(active);
    setKeyShortcutWithCaptureMode(kVideoMode, m_stop);
    m_pauseResume->setEnabled(active);
    // Setting the title wipes the key text behind the tab, so the shortcut has to be added after
    // it.
    m_pauseResume->setText(state == State::Paused ? QStringLiteral("Resume Recording")
                                                  : QStringLiteral("Pause Recording"));
    setKeyShortcutWithCaptureMode(kStartPauseMode, m_pauseResume);
    m_cancel->setEnabled(active);
    m_showRecorder->setText(m_actions.isRecorderHUDVisible() ? QStringLiteral("Hide Recorder")
                                                             : QStringLiteral("Show Recorder"));
    m_micAudio->setChecked(!shared().boolForKey(key(keySharedPref_MuteAudio)));
    m_systemAudio->setChecked(shared().boolForKey(key(keySharedPref_SystemAudioEnabled)));
    m_webcam->setChecked(m_actions.isWebcamRecorded());
}

void StatusItemController::setStatusBarRecordingIcon() {
    // With the black icon chosen, the red dot is left out and the icon looks the same as when
    // idle.
    setIcon(shared().boolForKey(key(keySharedPref_AlwaysUseBlackIcon))
                ? iconImage(Icon::Idle, templateColor())
                : iconImage(Icon::Recording, templateColor()));
}

void StatusItemController::setStatusBarImageIcon() {
    setIcon(iconImage(Icon::Idle, templateColor()));
}

void StatusItemController::captureStartedForCaptureType(int captureType) {
    // Changes the form and leaves the picture to videoRecordingStarted.
    if (captureType == 2)
        showVideoMenuItems(true);
}

void StatusItemController::videoRecordingStarted() {
    showVideoMenuItems(true);
    // Comes second because showVideoMenuItems may create the icon, which starts with the idle
    // picture and would cover this one.
    setStatusBarRecordingIcon();
}

// Changes the picture alone: the recording form stays on until showVideoMenuItems(false).
void StatusItemController::videoRecordingStopped() {
    setStatusBarImageIcon();
}

// Undoes the icon a recording brought up against the preference. With the preference on, the icon
// remains.
void StatusItemController::videoCaptureFinished() {
    if (!shared().boolForKey(key(keySharedPref_ShowCaptureMenu)))
        removeCaptureMenu();
}

// --- progress -----------------------------------------------------------------------------------

void StatusItemController::showProgress(double fraction) {
    // Keeps the clip within the icon: 0 gives it no height, 0.25 the bottom quarter, and 1.3
    // counts as 1 and covers the whole.
    fraction = std::clamp(fraction, 0.0, 1.0);
    const QColor color = templateColor();
    const Platform::Image idle(Platform::Bitmap(iconImage(Icon::Idle, color)));
    // Both pictures take the same colour, so the level shows by the change of shape alone.
    const Platform::Image capturing(Platform::Bitmap(iconImage(Icon::Capturing, color)));
    // In y-up points: from the bottom edge up to the fraction of the height.
    const QRectF clip(0, 0, kIconSize, kIconSize * fraction);
    const Platform::Image image =
        ImageAdditions::newStatusImage(idle, capturing, Platform::BezierPath::withRect(clip));
    setIcon(image.bestRepresentation().image());
}

void StatusItemController::endProgress() {
    setStatusBarImageIcon();
}

// --- shortcuts and drops ------------------------------------------------------------------------

void StatusItemController::setKeyShortcutWithCaptureMode(quint32 mode, QAction* item) {
    // Shown after a tab, as menus show key equivalents, in the words the rest of the product
    // uses ("Super+Shift+V"); a QAction shortcut would read "Meta" and could act on its own.
    const QString title = item->text().section(QLatin1Char('\t'), 0, 0);
    const std::optional<KeyCombo> combo = HotkeyManager::keyComboForCaptureMode(mode);
    // A mode without a hot key, or with a key that has no text, leaves the bare title, which also
    // clears a shortcut since removed.
    const QString keys =
        combo && !Platform::Display::keyTextForKeyCode(combo->keyCode).isEmpty()
            ? Platform::Display::StringForStoredFlagsAndKeyCode(combo->flags, combo->keyCode)
            : QString();
    item->setText(keys.isEmpty() ? title : title + QLatin1Char('\t') + keys);
}

// Judges by the address alone and does not open the file. A local photo.png goes to the editor, a
// local notes.txt is declined, and an https address counts as a web page.
StatusItemController::DropKind StatusItemController::dropKindForURL(const QUrl& url) {
    if (!url.isValid() || url.isEmpty())
        return DropKind::Declined;
    // An address without a scheme, such as a bare "photo.png", names neither a file nor a page and
    // is declined.
    if (!url.isLocalFile())
        return url.scheme().isEmpty() ? DropKind::Declined : DropKind::WebPage;
    // The suffix is what follows the last dot. A name without one, or with one the type table does
    // not know, is declined.
    const QString type =
        Platform::TypeIdentifiers::typeForExtension(QFileInfo(url.toLocalFile()).suffix());
    if (type.isEmpty())
        return DropKind::Declined;
    // Images match by conformance, so every kind of image passes; for films the type must be
    // exactly this one.
    if (Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.image")) ||
        type == QLatin1String("public.mpeg-4"))
        return DropKind::OpenInEditor;
    return DropKind::Declined;
}

bool StatusItemController::performDrop(const QUrl& url) {
    switch (dropKindForURL(url)) {
    case DropKind::OpenInEditor:
        // The handlers are optional: with none set, the drop is accepted and nothing happens.
        if (m_openInEditor)
            m_openInEditor(url.toLocalFile());
        break;
    case DropKind::WebPage:
        if (m_showWebPage)
            m_showWebPage(url);
        break;
    case DropKind::Declined:
        break;
    }
    // True for declined drops as well, so the caller cannot tell from it whether anything was
    // opened; dropKindForURL answers that beforehand.
    return true;
}
