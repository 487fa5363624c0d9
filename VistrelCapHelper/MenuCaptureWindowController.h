#pragma once

// The panel of a menu capture. An open menu holds the keyboard (and often the pointer), so no
// key reaches the helper while it is open: the capture is timed instead. The panel counts the
// seconds down while the person opens the menu, moves out of the way of the menus as they
// open, and its Cancel button ends the capture; at zero it goes and the menus are taken.

#include "Platform/Core/Clock.h"

#include <QRectF>
#include <QString>

#include <memory>

class QLabel;
class QWidget;

namespace Platform::Display {
class WindowServer;
}

class MenuCaptureWindowController {
public:
    // The clock and window list are the system's when null.
    explicit MenuCaptureWindowController(Platform::Clock* clock = nullptr,
                                         Platform::Display::WindowServer* windowServer = nullptr);
    ~MenuCaptureWindowController();

    // Posted in the process when the person cancels the panel.
    static QString cancelledNotificationName();
    static constexpr std::chrono::milliseconds kMoveInterval{500};

    static QString textForSeconds(qint64 seconds);
    // The seconds a menu capture waits: the shared "delayCaptureTime", at least 3.
    static qint64 countdownSeconds();

    void showWithSeconds(qint64 seconds);
    void close();
    bool isShown() const;
    QString text() const;
    // Cancel: tells the process and closes the panel.
    void cancelMenuCapture();

    // The panel's frame in y-up global points.
    QRectF frame() const;
    QRectF makeWindowFrameAtPoint(const QPointF& origin) const;
    // Where the panel goes when open menus (their union, y-up) cover it: the lower-left corner
    // of the first screen (A) unless the menus cover that, then the main screen's top-right
    // corner (C); when they cover only the centre (B), A; otherwise the centre.
    static QRectF nextMenuCaptureWindowFrame(const QRectF& menus, const QSizeF& panel,
                                             const QRectF& mainScreen);
    void moveMenuCaptureWindowTimerFired();

private:
    void scheduleMoveMenuWindowTimer();
    void moveTo(const QRectF& frame);
    QRectF mainScreenFrame() const;

    Platform::Clock& m_clock;
    Platform::Display::WindowServer* m_windowServer;
    Platform::Timer m_moveMenuCaptureWindowTimer;
    std::unique_ptr<QWidget> m_window;
    QLabel* m_label = nullptr;
    QRectF m_frame;
};
