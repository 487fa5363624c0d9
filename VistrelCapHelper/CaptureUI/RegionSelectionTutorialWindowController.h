#pragma once

#include "Platform/Core/Clock.h"
#include "VistrelCapHelper/CaptureTutorial.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

class KRKButton;
class QLabel;
class RegionSelectionTutorialWindowController;
namespace Platform::Display {
class InputGrab;
}

// One screen under a tutorial: its picture at the moment the tutorial opened, darkened by
// black at 80 % (drawn, so that it looks the same without a compositor). Escape cancels the
// capture, the keypad's Enter goes on with it; Return and every other key do nothing.
class TutorialWindow : public QWidget {
    Q_OBJECT
public:
    // A window whose content is the screen's frame (in Qt's coordinates).
    static TutorialWindow* windowWithScreen(const QRect& screenFrame,
                                            RegionSelectionTutorialWindowController* controller);

    void setBackdrop(QImage picture) { m_backdrop = std::move(picture); }
    RegionSelectionTutorialWindowController* controller() const { return m_controller; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit TutorialWindow(RegionSelectionTutorialWindowController* controller);

    RegionSelectionTutorialWindowController* m_controller;
    QImage m_backdrop;
};

// What a tutorial uses of its surroundings.
struct TutorialEnvironment {
    // The movie's frames change on it; the system's when null.
    Platform::Clock* clock = nullptr;
    // Where "<videoName>.mp4" is; the bundle's resources when empty.
    QString moviesFolder;
    // Whether the tutorial holds the keyboard while it shows (the desktop's).
    bool grabKeyboard = true;
};

// The tutorial before a first region capture or a first panoramic one: every screen dimmed,
// and on the main screen a looping silent movie with its title above and one or two buttons
// below. Closing it says once how: go on, cancel, open the scrolling help, or a movie that
// could not be set up (then nothing was shown).
class RegionSelectionTutorialWindowController : public QObject, public CaptureTutorial {
    Q_OBJECT
public:
    using Environment = TutorialEnvironment;
    // The frames a tutorial movie may take; a longer one is not played.
    static constexpr qint64 kMovieByteLimit = 64LL * 1024 * 1024;

    RegionSelectionTutorialWindowController(const QString& title, const QString& buttonText,
                                            const QString& videoName, Environment environment = {});
    RegionSelectionTutorialWindowController(const QString& title, const QString& buttonText,
                                            const QString& scrollingButtonText,
                                            const QString& videoName, Environment environment = {});
    ~RegionSelectionTutorialWindowController() override;

    void setCloseTutorialWindowHandler(CloseHandler handler) override {
        m_closeTutorialWindowHandler = std::move(handler);
    }
    void showTutorialWindow() override;

    // The ways it closes.
    void closeTutorialWindow();
    void cancelCapture();
    void cancelCapureAndLaunchScrollingOnboarding();
    void errorOccurred();
    void finishCapture(bool finishCapture, bool shouldLaunchEnableScrolling, bool errorOccurred);

    // Places in the y-up coordinates of the main screen's box (`screen` its size), for a
    // rectangle of `size` under a movie `movie` large.
    static QPointF locationForTutorialViewWithRect(const QSizeF& screen, const QSizeF& size);
    static QPointF locationForTitleWithRect(const QSizeF& screen, const QSizeF& movie,
                                            const QSizeF& size);
    static QPointF locationForButtonWithRect(const QSizeF& screen, const QSizeF& movie,
                                             const QSizeF& size);
    // The second button's origin, then the main one's: side by side, 20 points apart.
    static std::pair<QPointF, QPointF> positionScrollingButtons(const QSizeF& screen,
                                                                const QSizeF& movie,
                                                                const QSizeF& scrollingButton,
                                                                const QSizeF& acceptButton);

    const QList<TutorialWindow*>& windows() const { return m_windows; }
    TutorialWindow* mainWindow() const { return m_mainBox; }
    QLabel* label() const { return m_label; }
    QWidget* playerView() const { return m_playerView; }
    KRKButton* acceptButton() const { return m_acceptButton; }
    KRKButton* enableScrollingButton() const { return m_enableScrollingButton; }
    bool isPlaying() const { return m_playing; }
    // The frame shown and how many times the movie started again from its beginning.
    int currentFrame() const { return m_frame; }
    int loopCount() const { return m_loops; }
    int frameCount() const { return int(m_frames.size()); }

private:
    void build();
    KRKButton* createLetMeTryButton(const QString& title, bool defaultButton);
    bool setUpPlayback(std::optional<QList<QImage>> images, QList<int> milliseconds);
    void placeInBox(QWidget* widget, const QPointF& yUpOrigin);
    void showFrame(int index);
    Platform::Clock& clock() const;

    QString m_videoName;
    QString m_title;
    QString m_buttonText;
    Environment m_environment;
    QList<TutorialWindow*> m_windows;
    QPointer<TutorialWindow> m_mainBox;
    QLabel* m_label = nullptr;
    QWidget* m_playerView = nullptr;
    KRKButton* m_acceptButton = nullptr;
    KRKButton* m_enableScrollingButton = nullptr;
    CloseHandler m_closeTutorialWindowHandler;
    QList<QImage> m_frames;
    QList<int> m_frameMilliseconds;
    int m_frame = 0;
    int m_loops = 0;
    bool m_playing = false;
    bool m_closed = false;
    Platform::Timer m_frameTimer;
    Platform::Timer m_heartbeat;
    std::unique_ptr<Platform::Display::InputGrab> m_keyboard;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
