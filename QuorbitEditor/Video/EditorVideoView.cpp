/*
 * Shows a composition through a MoviePlayer and turns user input into playback. setMovie replaces
 * the player and wires its signals: status changes restore the volume and the layout, new frames
 * trigger repaints, and time and end reports go to the controller. Space, the arrows, Home and End
 * go to the controller, while the transport methods here drive the player directly.
 * moveAndSizeMovieView computes the picture rectangle that painting and frame sizing share, so it
 * runs again on resize and when a movie becomes ready. The controller, panel and player can each
 * be absent, and the methods test for that.
 */
#include "QuorbitEditor/Video/EditorVideoView.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Foundation/WorkspaceAdditions.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Video/VideoControlView.h"
#include "QuorbitEditor/Video/VideoController.h"
#include "QuorbitEditor/Video/VideoDocument.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <QTimer>
#include <cmath>

using Platform::Media::MediaTime;

EditorVideoView::EditorVideoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EditorVideoView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Ends the player while the view is still whole, because its signals are connected to lambdas that
// use this object's fields.
EditorVideoView::~EditorVideoView() {
    m_player.reset();
}

// A panel being replaced is detached, so this view no longer deletes it as a child. The new one
// starts hidden and appears once a movie is set or the pointer enters. Passing null only detaches
// the old panel.
void EditorVideoView::setControlView(VideoControlView* panel) {
    if (m_controlView && m_controlView != panel)
        m_controlView->setParent(nullptr);
    m_controlView = panel;
    if (!panel)
        return;
    panel->setParent(this);
    panel->raise();
    panel->setHide(true);
    moveAndSizeMovieView();
}

void EditorVideoView::setMovie(
    std::shared_ptr<const Platform::Media::Composition> movie,
    std::shared_ptr<Platform::Media::VideoComposition> videoComposition) {
    if (m_player) {
        // The volume has to be read before the player is destroyed; playerStatusChanged gives it
        // to the next player once that one is ready.
        m_savedVolume = m_player->volume();
        m_player.reset();
    }
    m_movie = std::move(movie);
    m_pictureRect = {};
    update();
    if (!m_movie)
        return;
    m_player = std::make_unique<MoviePlayer>();
    connect(m_player.get(), &MoviePlayer::statusChanged, this,
            [this](MoviePlayer::Status status) { playerStatusChanged(status); });
    // Repaints the picture area only. The rectangle is read when the signal arrives, so a resize
    // in between is taken into account.
    connect(m_player.get(), &MoviePlayer::frameChanged, this, [this] { update(m_pictureRect); });
    connect(m_player.get(), &MoviePlayer::timeReported, this, [this](const MediaTime& time) {
        if (m_controller)
            m_controller->setCurrentMediaTime(time);
    });
    connect(m_player.get(), &MoviePlayer::didPlayToEnd, this, [this] {
        if (m_controller)
            m_controller->playerItemDidReachEnd();
    });
    // Comes after the connections, so that a status change raised while the composition is being
    // set still reaches playerStatusChanged.
    m_player->setComposition(m_movie, std::move(videoComposition));
    // Runs from the event loop after the caller of setMovie has finished, and is dropped if the
    // view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        moveAndSizeMovieView();
        if (m_controlView)
            m_controlView->setHide(false);
    });
}

void EditorVideoView::playerStatusChanged(MoviePlayer::Status status) {
    if (status == MoviePlayer::Status::ReadyToPlay) {
        if (m_controller)
            m_controller->movieStatusReadyToPlay();
        m_player->setVolume(m_savedVolume);
        emit volumeChanged(m_savedVolume);
        moveAndSizeMovieView();
    } else if (status == MoviePlayer::Status::Failed)
        Platform::log(QStringLiteral("movieStatusFailed error = %@"),
                      m_player->error().description());
}

void EditorVideoView::play() {
    if (!m_player)
        return;
    // Before the movie is ready the duration is zero, so a position of zero matches as well; the
    // seek then leads to the same place.
    if (m_player->currentTime() == duration())
        m_player->seek(MediaTime::zero());
    m_player->play();
}

void EditorVideoView::pause() {
    if (m_player)
        m_player->pause();
}

bool EditorVideoView::isPlaying() const {
    return m_player && m_player->isPlaying();
}

// With shouldReset, a time exactly at the end becomes the start: in a 10 s movie, 10 s seeks to 0,
// while 9.9 s is kept. Without it, 10 s stays at the end. Other times pass to the player
// unclamped.
void EditorVideoView::setCurrentTime(const MediaTime& time, bool shouldReset) {
    if (!m_player)
        return;
    MediaTime target = time;
    if (shouldReset && time == duration())
        target = MediaTime::zero();
    m_player->seek(target);
}

MediaTime EditorVideoView::currentTime() const {
    return m_player ? m_player->currentTime() : MediaTime::zero();
}

MediaTime EditorVideoView::duration() const {
    return m_player ? m_player->duration() : MediaTime::zero();
}

// The document's rate takes precedence over the player's. The result is 0 when there is neither,
// so check it before dividing by it.
float EditorVideoView::frameRate() const {
    if (m_controller && m_controller->document())
        return m_controller->document()->frameRate();
    return m_player ? float(m_player->frameRate()) : 0.0f;
}

void EditorVideoView::stepForward() {
    if (m_player)
        m_player->stepByCount(1);
}

void EditorVideoView::stepBackward() {
    if (m_player)
        m_player->stepByCount(-1);
}

float EditorVideoView::volume() const {
    return m_player ? m_player->volume() : m_savedVolume;
}

void EditorVideoView::setVolume(float volume) {
    if (m_player)
        m_player->setVolume(volume);
    else
        m_savedVolume = volume;
    // Emits the value read back through volume() rather than the argument, so listeners get what
    // the player actually holds.
    emit volumeChanged(this->volume());
}

// Muted simply means a volume of 0. From 0.6, the first call remembers 0.6 and sets 0, and the
// second restores 0.6. If the volume was brought to 0 by setVolume instead, this restores the
// level from the last mute, or 1.0 if there was none.
void EditorVideoView::toggleMute() {
    if (playerIsMuted())
        setVolume(m_lastUsedVolumeBeforeMute);
    else {
        m_lastUsedVolumeBeforeMute = volume();
        setVolume(0);
    }
}

QString EditorVideoView::fileURL() const {
    return m_controller && m_controller->document() ? m_controller->document()->fileURL()
                                                    : QString();
}

void EditorVideoView::revealInFinder() {
    const QString path = fileURL();
    if (!path.isEmpty() && QFileInfo::exists(path))
        WorkspaceAdditions::revealInFinderWithPath(path);
}

// Without a player, position and duration are both zero, so all four movement actions are off.
// Names not listed here are enabled.
bool EditorVideoView::validateMenuItem(const QString& action) const {
    const MediaTime now = currentTime();
    if (action == QLatin1String("nextFrame:") || action == QLatin1String("jumpToEnd:"))
        return !(now == duration());
    if (action == QLatin1String("prevFrame:") || action == QLatin1String("jumpToBeginning:"))
        return !(now == MediaTime::zero());
    return true;
}

std::unique_ptr<QMenu> EditorVideoView::menuForEvent() {
    auto menu = std::make_unique<QMenu>();
    // The actions hold a guarded copy of the pointer, so choosing one after the controller has
    // gone does nothing.
    QPointer<VideoController> controller = m_controller;
    menu->addAction(isPlaying() ? tr("Pause") : tr("Play"), this, [controller] {
        if (controller)
            controller->playpause();
    });
    menu->addAction(playerIsMuted() ? tr("Unmute") : tr("Mute"), this, [this] { toggleMute(); });
    menu->addSeparator();
    menu->addAction(tr("Save current frame"), this, [controller] {
        if (controller)
            controller->saveCurrentFrame();
    });
    menu->addSeparator();
    // Linux's file managers, not the Finder.
    menu->addAction(tr("Show in File Manager"), this, [this] { revealInFinder(); });
    return menu;
}

void EditorVideoView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu = menuForEvent();
    menu->exec(event->globalPos());
}

void EditorVideoView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is let through so that arrows, Home and End on the numeric keypad work
    // too. Any other modifier leaves the key to the default handling.
    if (!m_controller || event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        m_controller->playpause();
        break;
    case Qt::Key_Right:
        // The arrows follow the same limits as the menu items, so stepping stops at either end.
        if (validateMenuItem(QStringLiteral("nextFrame:")))
            m_controller->nextFrame();
        break;
    case Qt::Key_Left:
        if (validateMenuItem(QStringLiteral("prevFrame:")))
            m_controller->prevFrame();
        break;
    case Qt::Key_Home:
        m_controller->jumpToBeginning();
        break;
    case Qt::Key_End:
        m_controller->jumpToEnd();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void EditorVideoView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void EditorVideoView::moveAndSizeMovieView() {
    const auto video = m_controller ? m_controller->document() : nullptr;
    if (!m_movie || !video) {
        m_pictureRect = {};
    } else {
        // A scale of zero or less counts as 1. A 1600x1200 canvas at scale 2 has a natural size of
        // 800x600; if that is fitted to 400x300 in a 400x400 view, the picture sits at (0, 50).
        const double scale = video->scale() > 0 ? video->scale() : 1.0;
        const QSizeF natural = video->canvasSize() / scale;
        const QSizeF fitted = VistrelHelpers::constrainSize(natural, QSizeF(size()));
        const QRect picture(int((width() - fitted.width()) / 2),
                            int((height() - fitted.height()) / 2), int(fitted.width()),
                            int(fitted.height()));
        // While the view has no usable area the previous rectangle is kept instead of being
        // replaced by an empty one.
        if (!picture.isEmpty())
            m_pictureRect = picture;
    }
    // The player is told the size in device pixels: 400x300 at a pixel ratio of 2 asks for
    // 800x600. This lets drawPicture copy frames of that size without resampling.
    if (m_player)
        m_player->setPictureSize(m_pictureRect.size() * devicePixelRatioF());
    if (m_controlView) {
        // Centred horizontally and measured up from the bottom: in an 800x600 view, a 300x60 panel
        // goes to x = 250, y = 600 - 20 - 60 = 520.
        const QRect panel(int((width() - m_controlView->width()) / 2),
                          height() - kPanelBottomMargin - m_controlView->height(),
                          m_controlView->width(), m_controlView->height());
        if (!panel.isEmpty())
            m_controlView->move(panel.topLeft());
    }
    update();
}

void EditorVideoView::resizeEvent(QResizeEvent*) {
    moveAndSizeMovieView();
}

void EditorVideoView::enterEvent(QEnterEvent*) {
    if (m_controlView && m_movie)
        m_controlView->setHide(false);
}

void EditorVideoView::leaveEvent(QEvent*) {
    if (m_controlView)
        m_controlView->setHide(true);
}

void EditorVideoView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), KRKThemeManager::sharedInstance().canvasBackgroundColor());
    // A player may exist before it has a frame or the layout has a rectangle; until then only the
    // background is painted.
    if (m_player && !m_player->currentFrame().isNull() && !m_pictureRect.isEmpty())
        drawPicture(painter, m_pictureRect, m_player->currentFrame());
}

void EditorVideoView::drawPicture(QPainter& painter, const QRect& target, const QImage& picture) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The target is converted to device pixels before the comparison, since the picture's size is
    // in pixels. A width of 401 at ratio 1.5 gives 601.5, rounded to 602, so a picture 602 wide
    // matches in that direction.
    const QSize device(int(std::lround(target.width() * ratio)),
                       int(std::lround(target.height() * ratio)));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, device != picture.size());
    painter.drawImage(target, picture);
}
