#pragma once

#include <QRect>
#include <QWidget>

#include <functional>

class HelperCaptureActions;
class QVBoxLayout;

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
};

// Stands in for the preset list view of the capture window until it is built: one button per
// preset title.
QWidget* makeCaptureProfilesViewStandIn(HelperCaptureActions& actions, QWidget* parent,
                                        std::function<void(int index)> chosen);
