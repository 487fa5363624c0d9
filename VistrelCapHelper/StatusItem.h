#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class CapturePresetPopover;
class DeviceSource;
class HelperCaptureActions;
class QAction;
class QMenu;
class QSystemTrayIcon;

namespace Platform {
class StatusNotifierItem;
}

// The helper's tray item. Idle, a click toggles the preset pop-over; from the start of a
// video capture until it is cleaned up, it carries the recording menu instead. The item
// exists while the shared "show capture menu" preference is on, or while a recording runs.
// It goes to a StatusNotifierItem host when the session has one, else to the X tray
// (XEmbed). Main thread only.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    // The artwork of the item: the idle and recording template images, the drag and
    // progress image. Template images are drawn in one colour.
    enum class Icon { Idle, Recording, Capturing };
    static constexpr int kIconSize = 22;

    // What a dropped address does (tray hosts take no drops: the capture window hands its
    // drops here).
    enum class DropKind { Declined, OpenInEditor, WebPage };

    // `devices` answers for microphones and cameras (the installed source when null).
    explicit StatusItemController(HelperCaptureActions& actions, DeviceSource* devices = nullptr);
    ~StatusItemController() override;

    // At launch: follows the shared preference, and with the status menu on makes the item
    // and the pop-over.
    void applicationDidFinishLaunching();

    void createStatusBarItem();
    void insertCaptureMenu();
    void removeCaptureMenu();
    bool hasStatusItem() const { return m_statusItem != nullptr || m_notifierItem != nullptr; }
    // The X tray's item; none on a StatusNotifierItem host.
    QSystemTrayIcon* statusItem() const { return m_statusItem.get(); }
    Platform::StatusNotifierItem* notifierItem() const { return m_notifierItem.get(); }
    bool isRecordingForm() const { return m_recordingForm; }

    void createCapturePopover();
    void openCapturePopover();
    void captureStatusItemClicked();
    bool isPopoverShown() const;
    CapturePresetPopover* popover() const { return m_popover.get(); }

    // The recording form: the menu with its items shown or hidden from the device lists.
    void showVideoMenuItems(bool show);
    void setStatusBarRecordingIcon();
    void setStatusBarImageIcon();
    void updateRecordingMenu();
    QMenu* recordingMenu() const { return m_menu.get(); }
    // The recorder reported the system audio as taken: hidden for this recording.
    void setSystemAudioInUse(bool inUse) { m_systemAudioInUse = inUse; }

    // Reports of the capture side.
    void captureStartedForCaptureType(int captureType);
    void videoRecordingStarted();
    void videoRecordingStopped();
    void videoRecordingWindowSwitched() { updateRecordingMenu(); }
    void videoCaptureFinished();
    // The capture was cleaned up: back to the idle form.
    void captureCleanedUp() { showVideoMenuItems(false); }

    // Progress of incoming transfers in the icon: the capturing image fills it from the bottom.
    void showProgress(double fraction);
    void endProgress();

    // The capture mode's registered combination shown after the item's title.
    static void setKeyShortcutWithCaptureMode(quint32 mode, QAction* item);

    static DropKind dropKindForURL(const QUrl& url);
    // Opens a file in the editor or the web-page window for an address; declined drops do
    // nothing. The two hooks do the work.
    bool performDrop(const QUrl& url);
    void setOpenInEditorHandler(std::function<void(const QString& path)> handler) {
        m_openInEditor = std::move(handler);
    }
    void setWebPageHandler(std::function<void(const QUrl& url)> handler) {
        m_showWebPage = std::move(handler);
    }

    static QImage iconImage(Icon icon, const QColor& templateColor);
    // The image the item shows now.
    QImage currentIconImage() const { return m_currentImage; }
    // Where the tray shows the item: the X tray says where it is; a StatusNotifierItem host
    // only where it was clicked, so the place of the last click stands for it there. Empty
    // when neither is known.
    QRect iconGeometry() const;

    // The recording menu's items.
    QAction* stopItem() const { return m_stop; }
    QAction* pauseResumeItem() const { return m_pauseResume; }
    QAction* cancelItem() const { return m_cancel; }
    QAction* showRecorderMenuItem() const { return m_showRecorder; }
    QAction* micAudioMenuItem() const { return m_micAudio; }
    QAction* systemAudioMenuItem() const { return m_systemAudio; }
    QAction* webcamMenuItem() const { return m_webcam; }

private:
    void buildRecordingMenu();
    void setIcon(const QImage& image);
    // `at`: where a StatusNotifierItem host says the click was.
    void iconActivated(int reason, std::optional<QPoint> at = std::nullopt);
    void popUpRecordingMenu();
    QColor templateColor() const;
    DeviceSource& devices() const;

    HelperCaptureActions& m_actions;
    DeviceSource* m_devices;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<Platform::StatusNotifierItem> m_notifierItem;
    std::optional<QPoint> m_lastClick;
    std::unique_ptr<CapturePresetPopover> m_popover;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_stop = nullptr;
    QAction* m_pauseResume = nullptr;
    QAction* m_cancel = nullptr;
    QAction* m_showRecorder = nullptr;
    QAction* m_micAudio = nullptr;
    QAction* m_systemAudio = nullptr;
    QAction* m_webcam = nullptr;
    QImage m_currentImage;
    bool m_recordingForm = false;
    bool m_systemAudioInUse = false;
    // The shared "show capture menu" preference.
    Platform::ObserverToken m_showMenuObservation;
    std::function<void(const QString&)> m_openInEditor;
    std::function<void(const QUrl&)> m_showWebPage;
};
