/*
 * Draws a waiting animation or a 3-2-1 countdown over a rectangle, in a window that takes no
 * input, and tells a delegate when either has run out. The controller owns the window and places
 * it; the view keeps the texts, the timer and the painting. showCentredIn() has to come before a
 * start call, because the font size is chosen at the start from the size mode and the view's size.
 * A cancelled animation reports nothing.
 */
#include "VistrelCapHelper/Recording/Panels/VideoCountdownController.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Screens.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

} // namespace

VideoCountdownView::VideoCountdownView(Platform::Clock& clock, QWidget* parent)
    : QWidget(parent), m_clock(clock) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

VideoCountdownView::~VideoCountdownView() = default;

QFont VideoCountdownView::countdownFont(int size) {
    QFont font(QStringLiteral("Lucida Grande"));
    font.setBold(true);
    // checkSizeForText() can return 0, and QFont takes only pixel sizes above zero.
    font.setPixelSize(std::max(1, size));
    return font;
}

// Shrinks by about a third until the text fits with 7 to spare each way: 220, 147, 98, 66, 44 and
// so on. The result fits but need not be the largest that would. From 2 down it steps by 1, as a
// third would round to 0 and the loop would not end; 0 means nothing fitted.
int VideoCountdownView::checkSizeForText(const QString& text, const QSizeF& rect, int size) {
    while (size > 0) {
        const QSizeF measured = QFontMetricsF(countdownFont(size)).size(Qt::TextSingleLine, text);
        if (measured.width() + 7 <= rect.width() && measured.height() + 7 <= rect.height())
            break;
        size -= size > 2 ? size / 3 : 1;
    }
    return size;
}

// Only mode 3 measures the view; the other modes use fixed sizes. "3" stands for all three digits.
int VideoCountdownView::countdownFontSize() const {
    switch (m_windowSizeMode) {
    case 1:
    case 2:
        return 72;
    case 3:
        return checkSizeForText(localized("3"), size(), 220);
    default:
        return 220;
    }
}

int VideoCountdownView::waitingFontSize() const {
    switch (m_windowSizeMode) {
    case 1:
    case 2:
        return 30;
    case 3:
        // Measured with the longest of the waiting texts, so the size holds for the whole
        // animation.
        return checkSizeForText(localized("..."), size(), 220);
    default:
        return 102;
    }
}

void VideoCountdownView::start(Animation animation) {
    m_currentAnimation = animation;
    const bool waiting = animation == Animation::Waiting;
    m_fontSize = waiting ? waitingFontSize() : countdownFontSize();
    m_verticalScale = waiting && m_windowSizeMode == 0 ? 1.2 : 1.0;
    // The waiting list begins with an empty text, so its first interval shows only the darkened
    // rectangle. The first entry is shown at once, and each tick moves on by one.
    m_values = waiting ? QStringList{QString(), localized("."), localized(".."), localized("...")}
                       : QStringList{localized("3"), localized("2"), localized("1")};
    m_index = 0;
    m_text = m_values.first();
    m_animating = true;
    m_timer = m_clock.schedule(
        waiting ? kWaitingInterval : kCountdownInterval, [this] { fired(); }, true);
    update();
}

void VideoCountdownView::startWaitingAnimation() {
    start(Animation::Waiting);
}

void VideoCountdownView::startCountdownAnimation() {
    start(Animation::Countdown);
}

// Does nothing when idle. During the waiting animation it goes straight to the countdown, and the
// delegate is not told that the wait finished.
void VideoCountdownView::restartCountdown() {
    if (!m_animating)
        return;
    m_timer.cancel();
    start(Animation::Countdown);
}

void VideoCountdownView::cancelCountdown() {
    m_timer.cancel();
    m_animating = false;
    m_text.clear();
    update();
}

// For the countdown, ticks one and two show "2" and "1"; the third brings the index to 3, the
// list's size, and ends it.
void VideoCountdownView::fired() {
    ++m_index;
    if (m_index < m_values.size()) {
        m_text = m_values.at(m_index);
        update();
        return;
    }
    const Animation ended = m_currentAnimation;
    // Everything is reset before the delegate is called, so the delegate can start the next
    // animation from its callback; the controller ignores a start while one is running.
    cancelCountdown();
    if (!m_delegate)
        return;
    if (ended == Animation::Waiting)
        m_delegate->videoCountdownWaitFinished();
    else
        m_delegate->videoCountdownFinished();
}

// Runs `then` at once if the view has ever painted, otherwise after the first paint or at the
// limit, whichever comes first. One callback is held, so a second call before the paint replaces
// the first.
void VideoCountdownView::afterFirstPaint(std::function<void()> then,
                                         std::chrono::milliseconds limit) {
    if (m_painted)
        return then();
    m_afterPaint = std::move(then);
    m_afterPaintLimit = m_clock.schedule(limit, [this] {
        // Taking the callback out leaves the member empty, so the paint and the limit cannot both
        // run it.
        if (auto waiting = std::exchange(m_afterPaint, nullptr))
            waiting();
    });
}

void VideoCountdownView::paintEvent(QPaintEvent*) {
    m_painted = true;
    if (m_afterPaint) {
        // After this paint has gone to the screen: the main queue runs once the repaint that
        // holds it is over.
        m_afterPaintLimit.cancel();
        Platform::DispatchQueue::main()->async(
            [then = std::exchange(m_afterPaint, nullptr)] { then(); });
    }
    QPainter painter(this);
    // Without a compositor the window cannot let the screen through: the rectangle as it was
    // is drawn under the black at 0.6.
    if (!m_backdrop.isNull())
        painter.drawImage(rect(), m_backdrop);
    painter.fillRect(rect(), QColor(0, 0, 0, 153));
    if (m_text.isEmpty())
        return;
    painter.setFont(countdownFont(m_fontSize));
    painter.setPen(Qt::white);
    const QSizeF measured = QFontMetricsF(painter.font()).size(Qt::TextSingleLine, m_text);
    // y-up centre times the scale, turned into the widget's y-down.
    const double centreY = height() - height() / 2.0 * m_verticalScale;
    // In a 500-high view a scale of 1.2 puts the centre at 500 - 250 * 1.2 = 200, 50 above the
    // middle; a scale of 1 gives 250.
    const QRectF box(width() / 2.0 - measured.width() / 2, centreY - measured.height() / 2,
                     measured.width(), measured.height());
    painter.drawText(box, Qt::AlignCenter, m_text);
}

// The smaller side decides, so the tests run from the smallest size up: 600 x 60 gives 3, 600 x
// 100 gives 2, 600 x 200 gives 1 and 600 x 300 gives 0.
quint32 VideoCountdownController::determineWindowSizeWithRect(const QSizeF& size) {
    if (size.width() < 64 || size.height() < 64)
        return 3;
    if (size.width() < 190 || size.height() < 110)
        return 2;
    if (size.width() < 550 || size.height() < 275)
        return 1;
    return 0;
}

// The window lets input through and takes no focus, so the user can go on working underneath. The
// view is its child, so m_window must be made first.
VideoCountdownController::VideoCountdownController(VideoCountdownDelegate* delegate,
                                                   const QImage& backdrop, Platform::Clock& clock)
    : m_window(new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                        Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint |
                                        Qt::WindowTransparentForInput |
                                        Qt::WindowDoesNotAcceptFocus)),
      m_view(new VideoCountdownView(clock, m_window)) {
    m_window->setObjectName(QStringLiteral("VideoCountdownWindow"));
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setAnimationDelegate(delegate);
    m_view->setBackdrop(backdrop);
}

VideoCountdownController::~VideoCountdownController() {
    m_view->setAnimationDelegate(nullptr);
    m_view->cancelCountdown();
    // Deletes the view too, as the window's child.
    delete m_window;
}

void VideoCountdownController::showCentredIn(const QRectF& rect) {
    const quint32 mode = determineWindowSizeWithRect(rect.size());
    const QRect place = Platform::Screens::toQt(rect).toRect();
    m_window->setGeometry(place);
    m_view->setGeometry(QRect(QPoint(0, 0), place.size()));
    m_view->setWindowSizeMode(mode);
    m_window->show();
    m_window->raise();
}

void VideoCountdownController::whenShown(std::function<void()> then) {
    m_view->afterFirstPaint(std::move(then), kFirstPaintLimit);
}

// Ignored while either animation runs; only restartCountdown() replaces a running one.
void VideoCountdownController::startWaitingAnimation() {
    if (!m_view->isAnimating())
        m_view->startWaitingAnimation();
}

void VideoCountdownController::startCountdownAnimation() {
    if (!m_view->isAnimating())
        m_view->startCountdownAnimation();
}

void VideoCountdownController::restartCountdown() {
    m_view->restartCountdown();
}

// The window is only hidden, so showCentredIn() can bring it back.
void VideoCountdownController::close() {
    m_view->cancelCountdown();
    m_window->hide();
}
