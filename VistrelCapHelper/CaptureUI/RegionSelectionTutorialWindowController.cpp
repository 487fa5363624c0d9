/*
 * Covers each screen with a dimmed window and loops a movie on the main one until the user chooses
 * how to go on. The constructors build the windows and controls hidden; showTutorialWindow decodes
 * the movie on a worker and comes back to the main queue, where setUpPlayback places the controls,
 * shows the windows and starts the frame timer. Key presses, button clicks and a failed set-up all
 * end in finishCapture, which acts once, stops the timers, releases the keyboard and tells the
 * handler the outcome. A decode that ends after closing or destruction is dropped by way of
 * m_closed and m_alive.
 */
#include "VistrelCapHelper/CaptureUI/RegionSelectionTutorialWindowController.h"

#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/InputGrab.h"
#include "Platform/Display/ScreenGrabber.h"

#include <QDir>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

// The title's face: the Museo Sans of the original look is not ours to ship.
constexpr const char* kTitleFamily = "Liberation Sans";
constexpr qreal kTitlePointSize = 40;
constexpr int kDimmingAlpha = 204; // black at 0.8

qreal widthOfString(const QString& text, const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// --- the window of one screen ----------------------------------------------------------------

TutorialWindow::TutorialWindow(RegionSelectionTutorialWindowController* controller)
    // Above the overlay and every other window, and unmanaged: no frame, no place chosen.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint),
      m_controller(controller) {
    setObjectName(QStringLiteral("TutorialWindow"));
    setWindowTitle(QStringLiteral("Vistrel Tutorial"));
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole window, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TutorialWindow*
TutorialWindow::windowWithScreen(const QRect& screenFrame,
                                 RegionSelectionTutorialWindowController* controller) {
    // The window has no parent; the controller keeps it in m_windows and deletes it in its
    // destructor.
    auto* window = new TutorialWindow(controller);
    window->setGeometry(screenFrame);
    return window;
}

void TutorialWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        m_controller->cancelCapture();
        return;
    }
    // The keypad's Enter alone: the main Return key does not close the tutorial.
    if (event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier)) {
        m_controller->closeTutorialWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TutorialWindow::paintEvent(QPaintEvent*) {
    // The backdrop is stretched to the window, since it was grabbed in native pixels: a picture
    // 3840 wide fits a window 1920 wide. Without one, the window is plain black.
    QPainter painter(this);
    if (m_backdrop.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), m_backdrop);
    painter.fillRect(rect(), QColor(0, 0, 0, kDimmingAlpha));
}

// --- the controller --------------------------------------------------------------------------

RegionSelectionTutorialWindowController::RegionSelectionTutorialWindowController(
    const QString& title, const QString& buttonText, const QString& videoName,
    Environment environment)
    : m_videoName(videoName), m_title(title), m_buttonText(buttonText),
      m_environment(std::move(environment)) {
    build();
}

RegionSelectionTutorialWindowController::RegionSelectionTutorialWindowController(
    const QString& title, const QString& buttonText, const QString& scrollingButtonText,
    const QString& videoName, Environment environment)
    : RegionSelectionTutorialWindowController(title, buttonText, videoName,
                                              std::move(environment)) {
    // Without a main window there is nothing to put buttons in, and the first constructor has made
    // none.
    if (!m_mainBox)
        return;
    m_enableScrollingButton = createLetMeTryButton(scrollingButtonText, false);
    connect(m_enableScrollingButton, &QAbstractButton::clicked, this,
            [this] { cancelCapureAndLaunchScrollingOnboarding(); });
    // The main button comes after the second one in the box, as the keyboard's order.
    delete m_acceptButton;
    m_acceptButton = createLetMeTryButton(m_buttonText, true);
    // The connection made in build() went with the deleted button, so its replacement needs its
    // own.
    connect(m_acceptButton, &QAbstractButton::clicked, this, [this] { closeTutorialWindow(); });
}

RegionSelectionTutorialWindowController::~RegionSelectionTutorialWindowController() {
    // The timers' callbacks hold `this` and use the windows and the keyboard grab, so they stop
    // before either goes. Deleting the windows then deletes the label, the movie view and the
    // buttons, which are their children.
    m_frameTimer.cancel();
    m_heartbeat.cancel();
    m_keyboard.reset();
    qDeleteAll(m_windows);
}

Platform::Clock& RegionSelectionTutorialWindowController::clock() const {
    return m_environment.clock ? *m_environment.clock : Platform::Clock::system();
}

void RegionSelectionTutorialWindowController::build() {
    const Platform::ScreenInfo main = Platform::Screens::main();
    for (const Platform::ScreenInfo& screen : Platform::Screens::all()) {
        TutorialWindow* window =
            TutorialWindow::windowWithScreen(Platform::Screens::toQt(screen.frame).toRect(), this);
        m_windows.append(window);
        // Every screen gets a dimmed window, but only the first one matching the main screen gets
        // the controls; the m_mainBox test keeps a second match from building them again.
        if (screen.id != main.id || m_mainBox)
            continue;
        m_mainBox = window;
        m_playerView = new QLabel(window);
        m_playerView->setObjectName(QStringLiteral("TutorialMovie"));
        // The movie's size is not known until its frames are decoded; setUpPlayback gives the view
        // its real size.
        m_playerView->setGeometry(0, 0, 0, 0);
        m_label = new QLabel(m_title, window);
        m_label->setObjectName(QStringLiteral("TutorialTitle"));
        QFont font(QString::fromLatin1(kTitleFamily));
        font.setPointSizeF(kTitlePointSize);
        m_label->setFont(font);
        m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        const QFontMetricsF metrics(font);
        // Rounded up with 5 to spare so that the title is not cut: an advance of 300.2 gives a
        // width of 306.
        m_label->resize(int(std::ceil(widthOfString(m_title, font) + 5)),
                        int(std::ceil(metrics.height())));
        // Hidden until setUpPlayback has placed it; a child that is not hidden would appear
        // together with its window.
        m_label->hide();
        m_acceptButton = createLetMeTryButton(m_buttonText, true);
        connect(m_acceptButton, &QAbstractButton::clicked, this, [this] { closeTutorialWindow(); });
    }
}

KRKButton* RegionSelectionTutorialWindowController::createLetMeTryButton(const QString& title,
                                                                         bool defaultButton) {
    // Needs m_mainBox, which becomes the button's parent and owner.
    auto* button = new KRKButton(title, m_mainBox);
    if (defaultButton) {
        button->setBackgroundColor(KRKThemeManager::sharedInstance().vistrelBlueColor());
        button->setTextColor(Qt::white);
        button->setObjectName(QStringLiteral("TutorialAcceptButton"));
    } else {
        button->setBackgroundColor(
            KRKThemeManager::colorInTheme(QStringLiteral("controlDarkColor"), false));
        button->setTextColor(Qt::black);
        button->setObjectName(QStringLiteral("TutorialScrollingButton"));
    }
    button->setCornerRadius(5);
    QFont font = button->font();
    font.setPointSizeF(18);
    button->setFont(font);
    // Measured with the 18-point font set just above: a text 100.3 wide gives a button of 146,
    // which leaves about 22 on either side.
    button->resize(int(std::ceil(widthOfString(title, font) + 45)), 50);
    button->hide();
    return button;
}

void RegionSelectionTutorialWindowController::showTutorialWindow() {
    const QString folder = m_environment.moviesFolder.isEmpty()
                               ? Platform::Bundle::main().resourcesPath()
                               : m_environment.moviesFolder;
    const QString path = QDir(folder).filePath(m_videoName + QStringLiteral(".mp4"));
    // Decoding takes a moment: on a worker, the windows shown once the frames are in.
    const std::weak_ptr<bool> alive = m_alive;
    // The worker uses only its copy of the path. Members are touched in the inner block, back on
    // the main queue, where the windows may be used.
    Platform::DispatchQueue::global()->async([this, alive, path] {
        auto frames = MovieFrameReader::allFrames(path, kMovieByteLimit);
        Platform::DispatchQueue::main()->async(
            [this, alive, path, frames = std::move(frames)]() mutable {
                // The weak pointer is tested first, because reading m_closed needs a living
                // controller. A tutorial cancelled during decoding must not open its windows
                // afterwards.
                if (alive.expired() || m_closed)
                    return;
                if (!frames)
                    Platform::log(QStringLiteral("The tutorial movie %@ cannot be played"), path);
                // Left empty when decoding failed: setUpPlayback then returns false, and the
                // failure ends in errorOccurred just as a movie without frames does.
                std::optional<QList<QImage>> images;
                QList<int> milliseconds;
                if (frames) {
                    images = std::move(frames->images);
                    milliseconds = std::move(frames->milliseconds);
                }
                if (!setUpPlayback(std::move(images), std::move(milliseconds)))
                    errorOccurred();
            });
    });
}

bool RegionSelectionTutorialWindowController::setUpPlayback(std::optional<QList<QImage>> images,
                                                            QList<int> milliseconds) {
    // Tested before anything is shown or grabbed, so a false result leaves no window on the
    // screen.
    if (!images || images->isEmpty() || !m_mainBox)
        return false;
    m_frames = std::move(*images);
    m_frameMilliseconds = std::move(milliseconds);
    const QSizeF screen = m_mainBox->size();
    const QSizeF movie = m_frames.first().size();
    // The first frame's size stands for the whole movie. Each widget must have its final size
    // before placeInBox, which counts with its height.
    m_playerView->resize(movie.toSize());
    placeInBox(m_playerView, locationForTutorialViewWithRect(screen, movie));
    placeInBox(m_label, locationForTitleWithRect(screen, movie, m_label->size()));
    // The second button exists only with the longer constructor; the pair is then centred as a
    // whole instead of the main button alone.
    if (m_enableScrollingButton) {
        const auto [scrolling, accept] = positionScrollingButtons(
            screen, movie, m_enableScrollingButton->size(), m_acceptButton->size());
        placeInBox(m_enableScrollingButton, scrolling);
        placeInBox(m_acceptButton, accept);
        Platform::log(QStringLiteral("Enable: %@  Accept: %@"),
                      QStringLiteral("{{%1, %2}, {%3, %4}}")
                          .arg(scrolling.x())
                          .arg(scrolling.y())
                          .arg(m_enableScrollingButton->width())
                          .arg(m_enableScrollingButton->height()),
                      QStringLiteral("{{%1, %2}, {%3, %4}}")
                          .arg(accept.x())
                          .arg(accept.y())
                          .arg(m_acceptButton->width())
                          .arg(m_acceptButton->height()));
        m_enableScrollingButton->show();
    } else {
        placeInBox(m_acceptButton,
                   locationForButtonWithRect(screen, movie, m_acceptButton->size()));
    }
    m_label->show();
    m_acceptButton->show();
    // Puts the first picture in place before the windows appear, and starts the chain of frame
    // timers.
    showFrame(0);

    // Each screen as it was, under the dimming.
    const auto grabber = Platform::Display::ScreenGrabber::current();
    // Each screen is grabbed before its own window is shown, or the window would be in its own
    // backdrop. With no grabber the backdrops stay null and the screens turn black.
    for (TutorialWindow* window : std::as_const(m_windows)) {
        if (grabber) {
            // From Qt's coordinates to the platform's points, then to the native pixels the
            // grabber is given.
            const QRectF points = Platform::Screens::fromQt(QRectF(window->geometry()));
            QImage picture = grabber->grab(Platform::Screens::toNativePixels(points));
            window->setBackdrop(std::move(picture));
        }
        window->show();
        window->raise();
    }
    // A window that bypasses the window manager is not given the focus by it, so the main one asks
    // for it; Escape and Enter arrive there.
    m_mainBox->activateWindow();
    m_mainBox->setFocus(Qt::OtherFocusReason);
    if (m_environment.grabKeyboard) {
        Platform::Error error;
        // A failed grab is only logged: the tutorial goes on, and its buttons still work.
        m_keyboard =
            Platform::Display::InputGrab::acquireKeyboard(quint32(m_mainBox->winId()), &error);
        if (!m_keyboard)
            Platform::log(QStringLiteral("The tutorial cannot hold the keyboard: %@"),
                          error.description());
        // Started whether or not the grab succeeded, hence the null test in the callback.
        m_heartbeat = clock().schedule(
            std::chrono::milliseconds(500),
            [this] {
                if (m_keyboard)
                    m_keyboard->heartbeat();
            },
            true);
    }
    m_playing = true;
    return true;
}

void RegionSelectionTutorialWindowController::placeInBox(QWidget* widget,
                                                         const QPointF& yUpOrigin) {
    // The box's y-up place turned into the window's y-down one.
    const qreal top = m_mainBox->height() - yUpOrigin.y() - widget->height();
    // In a box 1080 high, a title 50 high at y 745 gets its top at 1080 - 745 - 50 = 285. Its
    // lower edge is then at 335, 25 above a movie that starts at 360.
    widget->move(int(std::lround(yUpOrigin.x())), int(std::lround(top)));
}

void RegionSelectionTutorialWindowController::showFrame(int index) {
    // With three frames, index 3 becomes 0 and counts one loop. A movie of one frame comes through
    // here each time its timer fires.
    if (index >= m_frames.size()) {
        // The end: from the beginning again, until the tutorial closes.
        index = 0;
        ++m_loops;
    }
    m_frame = index;
    // build() always makes the player view a QLabel, which the cast relies on.
    static_cast<QLabel*>(m_playerView)->setPixmap(QPixmap::fromImage(m_frames.at(index)));
    // A frame without a listed duration stays for 100 ms.
    const int milliseconds = m_frameMilliseconds.value(index, 100);
    // Each frame schedules only the next one, so cancelling m_frameTimer ends the whole chain.
    m_frameTimer = clock().schedule(std::chrono::milliseconds(milliseconds),
                                    [this, index] { showFrame(index + 1); });
}

void RegionSelectionTutorialWindowController::closeTutorialWindow() {
    // The three flags go to the handler unchanged: go on with the capture, open the scrolling
    // help, an error happened.
    finishCapture(true, false, false);
}
void RegionSelectionTutorialWindowController::cancelCapture() {
    finishCapture(false, false, false);
}
void RegionSelectionTutorialWindowController::cancelCapureAndLaunchScrollingOnboarding() {
    finishCapture(false, true, false);
}
void RegionSelectionTutorialWindowController::errorOccurred() {
    // Finish is true along with the error, so the handler is told to go on with the capture
    // although no tutorial was seen.
    finishCapture(true, false, true);
}

void RegionSelectionTutorialWindowController::finishCapture(bool finish, bool scrolling,
                                                            bool error) {
    // Once: a second key press or click on the way out changes nothing.
    if (m_closed)
        return;
    // Set before anything else, so that a call made from within the handler returns at once. It is
    // never set back: one controller serves one tutorial.
    m_closed = true;
    m_playing = false;
    m_frameTimer.cancel();
    m_heartbeat.cancel();
    m_keyboard.reset();
    for (TutorialWindow* window : std::as_const(m_windows))
        window->hide();
    // Called last, with the windows hidden and the keyboard released, so that what the handler
    // starts does not meet the tutorial still in place.
    if (m_closeTutorialWindowHandler)
        m_closeTutorialWindowHandler(finish, scrolling, error);
}

QPointF
RegionSelectionTutorialWindowController::locationForTutorialViewWithRect(const QSizeF& screen,
                                                                         const QSizeF& size) {
    // The origin is the lower left corner, y growing upwards. A movie of 640 by 360 on a screen of
    // 1920 by 1080 goes to (640, 360) and reaches up to y 720.
    return {screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2};
}

QPointF RegionSelectionTutorialWindowController::locationForTitleWithRect(const QSizeF& screen,
                                                                          const QSizeF& movie,
                                                                          const QSizeF& size) {
    // For that same movie the title's lower edge is at 540 + 180 + 25 = 745, which is 25 above the
    // movie's top.
    return {screen.width() / 2 - size.width() / 2, screen.height() / 2 + movie.height() / 2 + 25};
}

QPointF RegionSelectionTutorialWindowController::locationForButtonWithRect(const QSizeF& screen,
                                                                           const QSizeF& movie,
                                                                           const QSizeF& size) {
    // The button's own height is taken off because the origin is its lower edge: 50 high under
    // that movie, it sits at 540 - 180 - 50 - 50 = 260, its top 50 below the movie.
    return {screen.width() / 2 - size.width() / 2,
            screen.height() / 2 - movie.height() / 2 - size.height() - 50};
}

std::pair<QPointF, QPointF> RegionSelectionTutorialWindowController::positionScrollingButtons(
    const QSizeF& screen, const QSizeF& movie, const QSizeF& scrollingButton,
    const QSizeF& acceptButton) {
    // Half the width of both buttons and the gap, in whole numbers: 200 and 240 wide give 460 / 2
    // = 230. On a screen 1920 wide the second button starts at 730 and the main one at 990, ending
    // at 1190, as far from the centre as the start.
    const int half = int(acceptButton.width() + scrollingButton.width() + 20) / 2;
    const qreal movieBottom = screen.height() / 2 - movie.height() / 2;
    const QPointF scrolling(screen.width() / 2 - half, movieBottom - scrollingButton.height() - 50);
    // Each button subtracts its own height, so their top edges line up 50 below the movie even
    // when the heights differ.
    const QPointF accept(screen.width() / 2 - half + scrollingButton.width() + 20,
                         movieBottom - acceptButton.height() - 50);
    return {scrolling, accept};
}
