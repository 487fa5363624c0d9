#pragma once

#include "Platform/Display/InputGrab.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

#include <atomic>

// What the progress window and the shields tell the capture controller.
namespace ScrollingCaptureNotifications {
inline constexpr const char* kStopped = "com.korvane.scrollingcapturestopped";
inline constexpr const char* kCancelled = "com.korvane.scrollingcapturecancelled";
} // namespace ScrollingCaptureNotifications

// The blue face of the progress window: Stop, Cancel and Escape post the notifications.
class ScrollingProgressView : public QWidget {
public:
    explicit ScrollingProgressView(QWidget* parent = nullptr);
    void stopScroll();
    void cancelScroll();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The floating status window of a scrolling capture: two lines of text, Stop and Cancel. It
// stands above the shields and holds the keyboard (not the pointer, which would swallow the
// wheel clicks made for the captured window), so Escape reaches it.
class ScrollingProgressWindowController {
public:
    ScrollingProgressWindowController();
    ~ScrollingProgressWindowController();

    void setTopMessage(const QString& text);
    void setBottomMessage(const QString& text);
    QString topMessage() const;
    QString bottomMessage() const;
    bool shouldShowCancelButton() const { return m_shouldShowCancelButton; }
    void setShouldShowCancelButton(bool show);
    // Stop goes; Cancel takes its place.
    void hideStopButton();
    bool stopButtonShown() const;
    // Off the top: while the result is made the person may use the desktop again.
    void setWindowLevelToNormal();
    // Centred on `target` (Qt's coordinates), but off `keepClear`, where the wheel clicks go.
    void showCenteredOn(const QRect& target, const QPoint& keepClear);
    void close();
    QWidget* window() const { return m_window.get(); }

private:
    std::unique_ptr<QWidget> m_window;
    ScrollingProgressView* m_view = nullptr;
    QLabel* m_top = nullptr;
    QLabel* m_bottom = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_shouldShowCancelButton = true;
    std::unique_ptr<Platform::Display::InputGrab> m_keyboard;
    QTimer* m_heartbeat = nullptr;
};

// What a shield shows: the frozen picture of its screen, half dark, and swallows clicks; its
// hole over the captured window lets the person watch it scroll and the wheel reach it.
class ClickStopperView : public QWidget {
public:
    ClickStopperView(QImage frozen, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frozen;
};

// One shield per screen (override-redirect, no window manager in the way), with a hole over
// the target in both its bounding and its input shape.
class ClickStopperWindows {
public:
    struct Screen {
        QRect geometry; // Qt's coordinates
        QImage frozen;
    };
    void show(const QList<Screen>& screens, const QRect& hole);
    void hide();
    qsizetype count() const { return m_windows.size(); }

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
};

// The small window a panoramic capture shows while it stitches: a message, a progress bar and,
// when allowed, Cancel. Main thread, but for wasCancelled, which the stitching work reads.
class ScrollingProgressWindow {
public:
    static std::unique_ptr<ScrollingProgressWindow> showWindowWithMessage(const QString& message,
                                                                          bool allowCancel = false);
    ScrollingProgressWindow() = default;
    ~ScrollingProgressWindow();
    ScrollingProgressWindow(const ScrollingProgressWindow&) = delete;
    ScrollingProgressWindow& operator=(const ScrollingProgressWindow&) = delete;

    // Builds and shows the window once.
    void showProgressWindow();
    // The message, drawn at once; empty and ignored without a window.
    QString message() const;
    void setMessage(const QString& text);
    QString title() const;
    void setTitle(const QString& text);
    void percentageCompleted(double percent);
    // 0 to 100; an indeterminate bar becomes determinate first.
    void updateProgressValue(double percent);
    void makeIndeterminate();
    // Cancel: marks the window cancelled and hides it at once.
    void cancelPressed();
    void closeProgressWindow();
    bool wasCancelled() const { return m_wasCancelled.load(); }
    void setWasCancelled(bool cancelled) { m_wasCancelled = cancelled; }
    bool allowCancel() const { return m_allowCancel; }
    void setAllowCancel(bool allow) { m_allowCancel = allow; }
    QWidget* window() const { return m_progressWindow.get(); }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* cancelButton() const { return m_cancelButton; }

private:
    std::unique_ptr<QWidget> m_progressWindow;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_textField = nullptr;
    QPushButton* m_cancelButton = nullptr;
    std::atomic<bool> m_wasCancelled{false};
    bool m_allowCancel = false;
};
