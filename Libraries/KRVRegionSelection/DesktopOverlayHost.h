#pragma once

#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"
#include "Platform/Display/InputGrab.h"

#include <QWidget>

#include <functional>
#include <memory>

// One override-redirect window per screen, above everything, painting its view's layers
// (the frozen screen needs no compositor), and the grab of keyboard and pointer. Under Wayland
// one full-screen window per output, holding the keyboard focus; the pointer is never moved.
class DesktopOverlayHost : public OverlayHost {
public:
    explicit DesktopOverlayHost(
        std::chrono::milliseconds watchdog = Platform::Display::InputGrab::kDefaultWatchdog);
    ~DesktopOverlayHost() override;

    std::unique_ptr<OverlayWindow> createWindow(const QRectF& frame, OverlayView* view,
                                                OverlayEventSink* sink) override;
    QPointF pointerLocation() const override;
    void warpPointer(const QPointF& location) override;
    bool grabInput(OverlayWindow* window, Platform::Error* error) override;
    void releaseInput() override;
    bool holdsInput() const override { return m_focusHeld || (m_grab && m_grab->isHeld()); }
    void inputHeartbeat() override;
    void setPointerShape(PointerShape shape) override;

    // The native window ids of the open overlays, for tests and tools.
    QList<quint32> windowIds() const;

    // Makes the overlay windows of these frames (y-up global points) ahead of the grab, made
    // and sized with their buffers but not mapped, so that they are in no picture; the next
    // overlay of a matching frame takes one instead of making its own. Unused ones go after a
    // few seconds.
    static void prepareWindows(const QList<QRectF>& frames);
    // Ends the prepared windows no overlay took.
    static void dropPreparedWindows();

    // The window type of a panel shown over the overlay (the key legend, the panels beside a
    // selection). Under Wayland a window of its own would lie behind the full-screen overlay
    // and no program can stack it higher, so such a panel becomes the overlay's pop-up, which
    // Qt makes only of a tool tip's type; elsewhere `type`.
    static Qt::WindowType panelWindowType(Qt::WindowType type);
    // Shows such a panel above the overlay. Under Wayland the panel is made the pop-up of the
    // visible full-screen window its frame lies on (the desktop draws it above that window and
    // places it there); the parent is chosen before the panel is shown, when the desktop learns
    // what kind of window it is, so a panel shown over another overlay is hidden first.
    // Elsewhere it is shown and raised above the overlay, which is mapped before it.
    static void showPanel(QWidget* panel);
    // Such a pop-up gets no keyboard focus under Wayland (the overlay's window keeps it), so
    // while one of its fields is edited the overlay hands the keys it receives to `receiver`,
    // until `takeKeysBack` or a click on the overlay, which runs `ended` first. Elsewhere nothing
    // is handed and the answer is false: the panel takes the focus itself there.
    static bool handKeysTo(QWidget* receiver, std::function<void()> ended);
    // Ends the handing to `receiver`, if the keys go there, without running its `ended`.
    static void takeKeysBack(QWidget* receiver);
    // Whether such panels are the overlay's pop-ups (Wayland). The desktop then places one only
    // as it is shown, and a shown one keeps that place: it moves by being hidden and shown
    // again. It also takes the pointer from the overlay while the pointer is over it.
    static bool panelsArePopups();
    // Gives such a panel the frame `frame` (Qt's coordinates). A shown pop-up is hidden and
    // shown again there, so that it follows its selection; elsewhere it is only moved.
    static void placePanel(QWidget* panel, const QRect& frame);

private:
    friend class OverlayWidget;
    std::chrono::milliseconds m_watchdog;
    std::unique_ptr<Platform::Display::InputGrab> m_grab;
    bool m_focusHeld = false; // under Wayland, the overlay's focus in place of a grab
    QList<QWidget*> m_widgets;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
};

class OverlayWidget : public QWidget {
public:
    OverlayWidget(DesktopOverlayHost* host, const QRectF& frame, OverlayView* view,
                  OverlayEventSink* sink);
    // A prepared window that shows nothing until it is given its host and view.
    explicit OverlayWidget(const QRectF& frame);
    ~OverlayWidget() override;

    void adopt(DesktopOverlayHost* host, OverlayView* view, OverlayEventSink* sink);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    SelectorEvent mouseEvent(QMouseEvent* event) const;
    DesktopOverlayHost* m_host;
    OverlayView* m_view;
    OverlayEventSink* m_sink;
    bool m_buttonPressed = false;
    QPointF m_qtOrigin; // the frame's top-left corner in Qt's coordinates
};
