#pragma once

#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"
#include "Platform/Display/InputGrab.h"

#include <QWidget>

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
