#pragma once

#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/CaptureLauncherGeometry.h"
#include "VistrelCapHelper/CaptureUI/CapturePreferencesViewController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CaptureOtherViewController;
class KRKPopover;
class QToolButton;
class VTToolTipView;
namespace Platform {
class UserDefaults;
}

// The capture window docked at a screen's left or right edge while "useCaptureUI" is on: a
// strip 88 points wide with the capture button, the other-captures button (its menu opens
// beside the strip, 158 points more), the options button (a pop-over of the delay, the
// capture preferences, help and quitting) and the editor button that collapses to a
// 10-point tab a moment after the pointer leaves and expands when it comes back. Dragged, it
// floats and docks on release at the edge of the half the pointer is in; its place and side
// are kept in the helper's own preferences. A frameless tool window above the others.
class CaptureLauncherController : public QWidget, public CapturePreferencesViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr const char* kOriginKey = "CaptureWindowOrigin";
    static constexpr const char* kOrientationKey = "lastCaptureDockOrientation";
    static constexpr const char* kHoveredCountKey = "HoveredOverCaptureUICount";
    static constexpr const char* kCurrentCaptureModeKey = "currentCaptureMode";
    static constexpr int kHeight = 240;
    // A collapse or expansion takes 0.2 s, a frame every 16 ms.
    static constexpr std::chrono::milliseconds kResizeAnimation{200};
    static constexpr std::chrono::milliseconds kAnimationFrame{16};

    struct Services {
        Platform::Clock* clock = nullptr;
        Platform::UserDefaults* ownDefaults = nullptr;
        std::function<void(const CaptureProfile& profile)> startCapture;
        std::function<void()> showEditor;
        // The other-captures menu's menu and web-page entries.
        std::function<void()> showMenuCaptureHUD;
        std::function<void()> showWebPageCaptureHUD;
        // The options pop-over's entries.
        std::function<void()> showCapturePreferences;
        std::function<void(const QString& tag)> launchHelp;
        std::function<void()> quit;
        // An address or file dropped on the window; whether it was taken.
        std::function<bool(const QUrl& url)> performDrop;
    };

    explicit CaptureLauncherController(Services services);
    ~CaptureLauncherController() override;

    // Brings it to the front; with animation a collapsed one expands. It collapses a second
    // later, or 10 s later when the welcome window shows beside it: with animation while the
    // window has collapsed fewer than three times ("HoveredOverCaptureUICount" below 4), or
    // whenever it is forced.
    void displayCaptureWindow(bool animate, bool forceWelcomeWindow = false);
    bool shouldShowWelcomeWindow() const;
    // The screens changed: the window is put back on one and its place stored.
    void screensChanged();
    // Import progress on the collapsed tab: its lower part filled by `fraction`, until ended.
    void showProgress(double fraction);
    void endProgress();
    std::optional<double> progress() const { return m_progress; }
    // Closes the welcome window: faded out over 0.25 s, or at once.
    void closeWelcomeWindowWithDelay(bool animated);
    QWidget* welcomeWindow() const { return m_welcomeWindow; }
    // Starts a capture of the "currentCaptureMode" type with a region selection.
    void startCaptureForCurrentMode();

    CaptureLauncherGeometry::Orientation orientation() const { return m_orientation; }
    CaptureLauncherGeometry::ExpansionState expansionState() const { return m_expansion; }
    // The other-captures menu beside the strip, and closing it (the button turned off).
    void toggleOtherCapturesView(bool on);
    void turnOffOtherMenuButton();
    // The options pop-over from the options button, and whether it shows.
    void showSettings(bool on);
    bool isSettingsPopoverVisible() const;
    void shouldDismissPrefencesView() override;
    int otherCapturesSize() const { return m_otherCapturesSize; }
    CaptureOtherViewController* otherCaptureView() const { return m_otherCaptureView; }
    CapturePreferencesViewController* preferencesView() const;

    // "{x, y}" as the origin is stored.
    static QString stringFromPoint(const QPointF& point);
    static std::optional<QPointF> pointFromString(const QString& text);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The window's frame in the y-up coordinates, and setting one.
    QRectF frameYUp() const;
    void setFrameYUp(const QRectF& frame);
    void applyFrame(const QRectF& frame);
    // Resizes to `target` over 0.2 s.
    void animateFrame(const QRectF& target);
    CaptureLauncherGeometry::Screen screenFor(const QPointF& point) const;
    QList<CaptureLauncherGeometry::Screen> screens() const;
    void validateLocationAndOrientation();
    void persistLocation();
    void forceWindowToDock();
    void expand();
    void collapse();
    void scheduleCollapse(std::chrono::milliseconds after);
    void stayOpenCheck();
    void layOut();
    void showWelcomeWindow();

    Services m_services;
    CaptureLauncherGeometry::Orientation m_orientation = CaptureLauncherGeometry::Unset;
    CaptureLauncherGeometry::ExpansionState m_expansion = CaptureLauncherGeometry::Expanded;
    QPointF m_dragAnchor;
    bool m_dragging = false;
    Platform::Timer m_collapseTimer;
    Platform::Timer m_animation;
    Platform::Timer m_welcomeFade;
    QWidget* m_welcomeWindow = nullptr;
    std::optional<double> m_progress;
    bool m_stickyAsked = false;
    VTToolTipView* m_view = nullptr;
    QToolButton* m_captureButton = nullptr;
    QToolButton* m_editorButton = nullptr;
    QToolButton* m_otherMenuButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    CaptureOtherViewController* m_otherCaptureView = nullptr;
    QPointer<KRKPopover> m_settingsPopover;
    int m_otherCapturesSize = 0;
};
