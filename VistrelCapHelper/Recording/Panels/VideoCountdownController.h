#pragma once

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/Recording/VideoCountdown.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

// What the countdown over a recorded rectangle draws: the darkened rectangle and large centred
// text, dots while the recorder starts, then 3, 2, 1.
class VideoCountdownView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWaitingInterval{500};
    static constexpr std::chrono::milliseconds kCountdownInterval{1000};

    VideoCountdownView(Platform::Clock& clock, QWidget* parent = nullptr);
    ~VideoCountdownView() override;

    void setAnimationDelegate(VideoCountdownDelegate* delegate) { m_delegate = delegate; }
    quint32 windowSizeMode() const { return m_windowSizeMode; }
    void setWindowSizeMode(quint32 mode) { m_windowSizeMode = mode; }
    // What lies under the rectangle, drawn darkened where no compositor shows the screen
    // through the window.
    void setBackdrop(const QImage& picture) { m_backdrop = picture; }
    // Runs `then` on the main queue after the view's next paint, or after `limit` when none
    // comes; at once when it has painted already.
    void afterFirstPaint(std::function<void()> then, std::chrono::milliseconds limit);

    void startWaitingAnimation();
    void startCountdownAnimation();
    void restartCountdown();
    void cancelCountdown();
    bool isAnimating() const { return m_animating; }
    bool isWaiting() const { return m_animating && m_currentAnimation == Animation::Waiting; }
    QString currentText() const { return m_text; }
    int currentFontSize() const { return m_fontSize; }
    // The text's vertical centre as a share of the view's: 1.2 for the dots in mode 0.
    double verticalScale() const { return m_verticalScale; }

    static QFont countdownFont(int size);
    // The size, down from `size`, at which `text` with 7 points to spare fits into `rect`.
    static int checkSizeForText(const QString& text, const QSizeF& rect, int size);
    int countdownFontSize() const;
    int waitingFontSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Animation { None, Waiting, Countdown };
    void start(Animation animation);
    void fired();

    Platform::Clock& m_clock;
    VideoCountdownDelegate* m_delegate = nullptr;
    quint32 m_windowSizeMode = 0;
    QImage m_backdrop;
    Animation m_currentAnimation = Animation::None;
    QStringList m_values;
    qsizetype m_index = 0;
    QString m_text;
    int m_fontSize = 0;
    double m_verticalScale = 1;
    bool m_animating = false;
    Platform::Timer m_timer;
    bool m_painted = false;
    std::function<void()> m_afterPaint;
    Platform::Timer m_afterPaintLimit;
};

// The countdown window over the recorded rectangle: above the other windows, ignoring the
// mouse, the rectangle's own size.
class VideoCountdownController : public VideoCountdown {
public:
    VideoCountdownController(VideoCountdownDelegate* delegate, const QImage& backdrop = {},
                             Platform::Clock& clock = Platform::Clock::system());
    ~VideoCountdownController() override;

    // The text size class of a rectangle: 3 below 64 points, 2 below 190 × 110, 1 below
    // 550 × 275, else 0.
    static quint32 determineWindowSizeWithRect(const QSizeF& size);

    void showCentredIn(const QRectF& rect) override;
    // A window that never gets its first paint (no expose from the server) holds nothing up
    // for longer than this.
    static constexpr std::chrono::milliseconds kFirstPaintLimit{300};
    void whenShown(std::function<void()> then) override;
    void startWaitingAnimation() override;
    void startCountdownAnimation() override;
    void restartCountdown() override;
    bool isWaiting() const override { return m_view->isWaiting(); }
    // The numbers run (the dots are the waiting).
    bool isCountingDown() const override { return m_view->isAnimating() && !m_view->isWaiting(); }
    void close() override;
    QWidget* window() const { return m_window; }
    VideoCountdownView* countdownView() const { return m_view; }

private:
    QWidget* m_window;
    VideoCountdownView* m_view;
};
