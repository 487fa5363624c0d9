#pragma once

#include "QuorbitEditor/Video/MoviePlayer.h"
#include "QuorbitEditor/Video/VideoControlView.h"

#include <QPointer>
#include <QWidget>

class VideoController;

class QMenu;

// The picture of the video editor: plays the document's composition through its own player,
// keeps the picture centred and fitted (never larger than the document's size divided by its
// scale), floats the control panel 20 points above its bottom while the pointer is over it,
// reports the playing time to the controller every 1/60 s and holds the volume, which carries
// over from one movie to the next.
class QPainter;

class EditorVideoView : public QWidget {
    Q_OBJECT
public:
    using MediaTime = Platform::Media::MediaTime;
    static constexpr int kPanelBottomMargin = 20;
    // Draws a picture into `target` (the painter's units): scaled smoothly where the sizes
    // differ, copied as it is where they already match.
    static void drawPicture(QPainter& painter, const QRect& target, const QImage& picture);

    explicit EditorVideoView(QWidget* parent = nullptr);
    ~EditorVideoView() override;

    void setController(VideoController* controller) { m_controller = controller; }
    VideoController* controller() const { return m_controller; }
    void setControlView(VideoControlView* panel);
    VideoControlView* controlView() const { return m_controlView; }

    // Replaces the player; nothing shows without a composition.
    void setMovie(std::shared_ptr<const Platform::Media::Composition> movie,
                  std::shared_ptr<Platform::Media::VideoComposition> videoComposition = nullptr);
    std::shared_ptr<const Platform::Media::Composition> movie() const { return m_movie; }
    MoviePlayer* player() const { return m_player.get(); }

    // At the end it starts again from the beginning.
    void play();
    void pause();
    bool isPlaying() const;
    void setCurrentTime(const MediaTime& time, bool shouldReset = false);
    MediaTime currentTime() const;
    // The movie's duration once it is ready to play, zero before.
    MediaTime duration() const;
    float frameRate() const;
    void stepForward();
    void stepBackward();

    float volume() const;
    void setVolume(float volume);
    void toggleMute();
    bool playerIsMuted() const { return volume() == 0.0f; }

    void revealInFinder();
    QString fileURL() const;
    // nextFrame:/jumpToEnd: off at the end, prevFrame:/jumpToBeginning: off at zero.
    bool validateMenuItem(const QString& action) const;
    // The context menu for the current playing state.
    std::unique_ptr<QMenu> menuForEvent();
    // Where the picture is drawn, in the view's coordinates; empty without a picture.
    QRect pictureRect() const { return m_pictureRect; }
    void moveAndSizeMovieView();

signals:
    void volumeChanged(float volume);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Space plays and pauses, the arrows step a frame, Home and End jump.
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void playerStatusChanged(MoviePlayer::Status status);

    QPointer<VideoController> m_controller;
    QPointer<VideoControlView> m_controlView;
    std::shared_ptr<const Platform::Media::Composition> m_movie;
    std::unique_ptr<MoviePlayer> m_player;
    QRect m_pictureRect;
    float m_savedVolume = 1.0f;
    float m_lastUsedVolumeBeforeMute = 1.0f;
};
