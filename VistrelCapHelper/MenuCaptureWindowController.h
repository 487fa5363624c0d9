#pragma once

// The panel of a menu capture. An open menu holds the keyboard (and often the pointer), so no
// key reaches the helper while it is open: the capture is timed instead. The panel counts the
// seconds down while the person opens the menu; at zero it goes and the menus are taken.

#include <QString>

#include <memory>

class QLabel;
class QWidget;

class MenuCaptureWindowController {
public:
    MenuCaptureWindowController();
    ~MenuCaptureWindowController();

    static QString textForSeconds(qint64 seconds);
    // The seconds a menu capture waits: the shared "delayCaptureTime", at least 3.
    static qint64 countdownSeconds();

    void showWithSeconds(qint64 seconds);
    void close();
    bool isShown() const;
    QString text() const;

private:
    std::unique_ptr<QWidget> m_window;
    QLabel* m_label = nullptr;
};
