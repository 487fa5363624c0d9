#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>

class QWidget;

// Told what the screen colour picker sees: the colour under the pointer while the user moves
// (`magnifierColorPolled`), and the colour clicked, or none when the user gave up
// (`magnifierColorSelected`).
class CPEyedropperDelegate {
public:
    virtual ~CPEyedropperDelegate() = default;
    virtual void magnifierColorPolled(const std::optional<QColor>& color) = 0;
    virtual void magnifierColorSelected(const std::optional<QColor>& color) = 0;
};

// The screen colour picker. It freezes a grab of every screen and lays one window over each,
// showing that grab with a magnifier at the pointer, so the user picks from what the screens
// showed when it opened: menus, pop-overs and the picker itself never change the pixels. A
// click picks, Escape or a right click gives up. Main thread only.
class CPEyedropper : public QObject {
    Q_OBJECT
public:
    explicit CPEyedropper(QObject* parent = nullptr);
    ~CPEyedropper() override;

    // Opens the picker (again, over a fresh grab, when it is open already).
    void showEyedropperWithDelegate(CPEyedropperDelegate* delegate);
    // Closes the picker's windows; the delegate is told nothing more.
    void closeMagnifiers();
    bool isShowing() const { return !m_overlays.isEmpty(); }

    // The frozen colour at a point of the desktop (global, device-independent pixels); none
    // outside every grabbed screen.
    std::optional<QColor> colorAtGlobalPoint(const QPoint& point) const;
    // The picker's windows, one per screen.
    QList<QWidget*> overlays() const;

    // Called by the windows.
    void pointerMoved(const QPoint& global);
    void picked(const std::optional<QColor>& color);

    // The side of the magnified square in screen pixels (odd, so one pixel is its centre) and
    // how much each pixel is enlarged.
    static constexpr int kMagnifiedPixels = 11;
    static constexpr int kMagnification = 10;

private:
    struct Grab {
        QRect geometry; // device-independent
        QImage image;   // device pixels
    };
    QList<Grab> m_grabs;
    QList<QPointer<QWidget>> m_overlays;
    CPEyedropperDelegate* m_delegate = nullptr;
};
