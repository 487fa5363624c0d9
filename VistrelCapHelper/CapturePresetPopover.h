#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

class CaptureModeViewController;
class HelperCaptureActions;
class QPushButton;
class QVBoxLayout;

// Stands in for the capture panel that will host the capture mode tabs: three tab buttons
// (All-in-One, Image, Video), the tab of the current capture type over its stored current
// preset, and a Capture button that starts that preset. Every change is stored at once as
// the current preset of its type.
class CaptureTabsHostStandIn : public QWidget {
    Q_OBJECT
public:
    CaptureTabsHostStandIn(HelperCaptureActions& actions, QWidget* parent,
                           std::function<void()> willCapture);
    ~CaptureTabsHostStandIn() override;

    // Builds the tab again over the stored current preset, as at every opening.
    void reload();
    // Shows the tab of `type` and records it as the current type; a type without a tab
    // changes nothing.
    void selectCaptureType(qint32 type);
    CaptureModeViewController* tab() const { return m_tab; }

private:
    void storeProfile();
    void capture();

    HelperCaptureActions& m_actions;
    std::function<void()> m_willCapture;
    QList<QPushButton*> m_typeButtons;
    QPushButton* m_captureButton = nullptr;
    QVBoxLayout* m_tabArea = nullptr;
    CaptureModeViewController* m_tab = nullptr;
};

// The preset pop-over of the tray item: a pop-up window (it closes at the first press or key
// outside it, and that press reaches nothing else) listing the presets; choosing one closes
// it and starts that preset. While a capture counts down it offers only to stop the countdown.
class CapturePresetPopover : public QWidget {
    Q_OBJECT
public:
    explicit CapturePresetPopover(HelperCaptureActions& actions);
    ~CapturePresetPopover() override;

    // Re-reads the presets.
    void reloadPresets();
    // Shows it next to `anchor` (the tray item's geometry in global coordinates): below when
    // it fits on that screen, else above; at `pointer` when the tray gave no geometry.
    void showRelativeTo(const QRect& anchor, const QPoint& pointer);
    // Where showRelativeTo puts a pop-over of `size` on a screen whose available area is
    // `screen`.
    static QPoint placement(const QSize& size, const QRect& anchor, const QPoint& pointer,
                            const QRect& screen);

private:
    HelperCaptureActions& m_actions;
    QVBoxLayout* m_list = nullptr;
    CaptureTabsHostStandIn* m_tabs = nullptr;
};

// Stands in for the preset list view of the capture window until it is built: one button per
// preset title.
QWidget* makeCaptureProfilesViewStandIn(HelperCaptureActions& actions, QWidget* parent,
                                        std::function<void(int index)> chosen);
