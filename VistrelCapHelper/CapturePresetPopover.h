#pragma once

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureUI/CaptureProfilesViewController.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class HelperCaptureActions;
class QPushButton;
class QVBoxLayout;

// The tray item's capture panel window, "Vistrel Capture": the capture panel over the current
// presets, or, while a capture counts down, only the offer to stop it. It is an ordinary
// window (a pop-up's grab would keep keys from the panel's recorders and from the preset
// editor) that behaves as a transient one: Escape, its close button, a capture start with
// "hideVistrelForCapture" on, or another program's window becoming active closes it.
class CapturePresetPopover : public QWidget, public CaptureProfilesViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr const char* kWindowTitle = "Vistrel Capture";

    explicit CapturePresetPopover(HelperCaptureActions& actions);
    CapturePresetPopover(HelperCaptureActions& actions, CaptureProfilesPanelServices services);
    ~CapturePresetPopover() override;

    // At each opening: the panel, its tab and its list read again, or the countdown's stop.
    void reloadPresets();
    // Shows it next to `anchor` (the tray item's geometry in global coordinates): below when
    // it fits on that screen, else above; centred on the pointer's screen when the tray gave
    // no geometry.
    void showRelativeTo(const QRect& anchor, const QPoint& pointer);
    // Where showRelativeTo puts a window of `size` on a screen whose available area is
    // `screen`.
    static QPoint placement(const QSize& size, const QRect& anchor, const QPoint& pointer,
                            const QRect& screen);

    CaptureProfilesViewController* panel() const { return m_panel; }
    // How the panel asks to be opened again (after the preset editor ends).
    void setOpenHandler(std::function<void()> open) { m_open = std::move(open); }

    void captureProfileViewControllerDidBeginEditingProfile(CaptureProfilesViewController*,
                                                            const CaptureProfileRef&) override;
    void captureProfileViewControllerSaveButtonPressed(CaptureProfilesViewController*) override {}
    void captureProfileViewControllerCancelButtonPressed(CaptureProfilesViewController*) override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    CaptureProfilesPanelServices servicesFor(CaptureProfilesPanelServices services);
    void quitAskingFirst();
    void closeIfDeactivated();

    HelperCaptureActions& m_actions;
    QVBoxLayout* m_layout = nullptr;
    CaptureProfilesViewController* m_panel = nullptr;
    QPushButton* m_stop = nullptr;
    std::function<void()> m_open;
    Platform::Timer m_deactivationCheck;
    bool m_heldByWindowManager = false;
    bool m_growsUpwards = false;
    // Where it was asked to be, placed again once the window manager's frame is known.
    struct Place {
        QRect anchor;
        QPoint pointer;
        QRect area;
    };
    std::optional<Place> m_place;
    QRect m_area;
    void place();
};
