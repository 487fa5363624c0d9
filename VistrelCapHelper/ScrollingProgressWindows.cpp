/*
 * Draws the windows a scrolling capture puts on the screen and turns clicks and Escape into
 * signals for the capturing code. The status window and the shields hold no pointer to that code:
 * they post a notification and stay up until told to close or hide. Showing the status window also
 * takes the keyboard, which close or setWindowLevelToNormal gives back. The stitching window
 * instead sets an atomic flag on Cancel, for the work to read. Its widgets live from
 * showProgressWindow to closeProgressWindow, and outside that span its setters leave them alone.
 */
#include "VistrelCapHelper/ScrollingProgressWindows.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// Carries the name alone, with no sender or data, so an observer cannot tell the status window's
// Escape from a shield's.
void post(const char* name) {
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name));
}

// The bypass hint keeps the window manager out on X11, so nobody hands these windows the keyboard
// focus; that is why the status window grabs the keyboard itself.
constexpr Qt::WindowFlags kAboveEverything =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

} // namespace

ScrollingProgressView::ScrollingProgressView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

// Closes nothing and leaves the buttons enabled, so a second click posts a second notification.
void ScrollingProgressView::stopScroll() {
    Platform::log(QStringLiteral("Scrolling capture: stop asked"));
    post(ScrollingCaptureNotifications::kStopped);
}

void ScrollingProgressView::cancelScroll() {
    Platform::log(QStringLiteral("Scrolling capture: cancel asked"));
    post(ScrollingCaptureNotifications::kCancelled);
}

void ScrollingProgressView::keyPressEvent(QKeyEvent* event) {
    // A held Escape cancels once, since its repeats are dropped. Other keys end here too: the
    // event stays accepted because the base class is not called.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        cancelScroll();
}

void ScrollingProgressView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The alpha comes to 216 of 255. It shows through where a compositor blends the window, which
    // is made with a translucent background for this.
    painter.fillRect(rect(), QColor(64, 137, 215, int(0.85 * 255)));
}

// Builds the whole window hidden; showCenteredOn puts it up later. Only m_window is owned here:
// the view, labels, buttons and layouts are its Qt children and go with it, so the raw pointers
// are good for as long as m_window is.
ScrollingProgressWindowController::ScrollingProgressWindowController() {
    m_window = std::make_unique<QWidget>(nullptr, kAboveEverything);
    m_window->setObjectName(QStringLiteral("scrollingProgressWindow"));
    m_window->setWindowTitle(localized("Scrolling Capture"));
    m_window->setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(m_window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    m_view = new ScrollingProgressView(m_window.get());
    outer->addWidget(m_view);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(20, 14, 20, 14);
    m_top = new QLabel(m_view);
    m_bottom = new QLabel(m_view);
    for (QLabel* label : {m_top, m_bottom}) {
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        layout->addWidget(label);
    }
    QFont bold = m_top->font();
    bold.setBold(true);
    m_top->setFont(bold);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(localized("Cancel"), m_view);
    m_cancel->setObjectName(QStringLiteral("cancelScrolling"));
    m_stop = new QPushButton(localized("Stop"), m_view);
    m_stop->setObjectName(QStringLiteral("stopScrolling"));
    for (QPushButton* button : {m_cancel, m_stop}) {
        // Without a focus policy a click on a button leaves the focus on the view, where Escape is
        // handled.
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    QObject::connect(m_stop, &QPushButton::clicked, m_view, [this] { m_view->stopScroll(); });
    QObject::connect(m_cancel, &QPushButton::clicked, m_view, [this] { m_view->cancelScroll(); });
    // The width is fixed and the height is left to the texts; showCenteredOn measures it afresh.
    m_window->setFixedWidth(440);
}

ScrollingProgressWindowController::~ScrollingProgressWindowController() {
    close();
}

void ScrollingProgressWindowController::setTopMessage(const QString& text) {
    m_top->setText(text);
}
void ScrollingProgressWindowController::setBottomMessage(const QString& text) {
    m_bottom->setText(text);
}
QString ScrollingProgressWindowController::topMessage() const {
    return m_top->text();
}
QString ScrollingProgressWindowController::bottomMessage() const {
    return m_bottom->text();
}

void ScrollingProgressWindowController::setShouldShowCancelButton(bool show) {
    m_shouldShowCancelButton = show;
    m_cancel->setVisible(show);
}

void ScrollingProgressWindowController::hideStopButton() {
    m_stop->hide();
}

// Asks for the explicit hidden state, because isVisible would also be false while the whole window
// is not yet shown.
bool ScrollingProgressWindowController::stopButtonShown() const {
    return !m_stop->isHidden();
}

void ScrollingProgressWindowController::setWindowLevelToNormal() {
    // The keyboard goes back to the person; Cancel stays at hand.
    m_keyboard.reset();
    if (m_heartbeat)
        m_heartbeat->stop();
}

// Sizes, places, shows and then grabs, in that order: the place depends on the size, and X11
// refuses a keyboard grab on a window that is not viewable. Texts should be set beforehand, as
// they decide the height.
void ScrollingProgressWindowController::showCenteredOn(const QRect& target,
                                                       const QPoint& keepClear) {
    m_window->adjustSize();
    QRect place(target.center() - QPoint(m_window->width() / 2, m_window->height() / 2),
                m_window->size());
    // The wheel's clicks go to the window under the pointer: this one must not be it.
    constexpr int kGap = 24;
    if (place.adjusted(-kGap, -kGap, kGap, kGap).contains(keepClear)) {
        // Goes to the side with more room. With a target from 0 to 799 and the pointer at y 450,
        // there are 450 rows above and 349 below, so the window's bottom edge moves to 426, 24
        // above the pointer.
        if (keepClear.y() - target.top() > target.bottom() - keepClear.y())
            place.moveBottom(keepClear.y() - kGap);
        else
            place.moveTop(keepClear.y() + kGap);
    }
    m_window->move(place.topLeft());
    m_window->show();
    m_window->raise();
    Platform::Error error;
    // A refused grab is logged and the window stays up: Stop and Cancel still work by mouse.
    m_keyboard = Platform::Display::InputGrab::acquireKeyboard(quint32(m_window->winId()), &error);
    if (!m_keyboard)
        Platform::log(QStringLiteral("Scrolling capture: Escape cannot be heard: %@"),
                      error.description());
    m_view->setFocus(Qt::OtherFocusReason);
    // The timer is made at the first showing and reused later; being the window's child, it needs
    // no deleting. Its handler tests m_keyboard because the grab can be given up while the timer
    // object lives on.
    if (!m_heartbeat) {
        m_heartbeat = new QTimer(m_window.get());
        QObject::connect(m_heartbeat, &QTimer::timeout, m_window.get(), [this] {
            if (m_keyboard)
                m_keyboard->heartbeat();
        });
    }
    m_heartbeat->start(500);
}

// Can be called again and before any showing, since each step copes with having nothing to do. The
// window is merely hidden, so showCenteredOn can bring it back with its texts.
void ScrollingProgressWindowController::close() {
    m_keyboard.reset();
    if (m_heartbeat)
        m_heartbeat->stop();
    if (m_window)
        m_window->hide();
}

ClickStopperView::ClickStopperView(QImage frozen, QWidget* parent)
    : QWidget(parent), m_frozen(std::move(frozen)) {
    setFocusPolicy(Qt::StrongFocus);
}

void ClickStopperView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        post(ScrollingCaptureNotifications::kCancelled);
}

void ClickStopperView::paintEvent(QPaintEvent*) {
    // No compositor blends a translucent window here: the frozen screen is drawn darkened.
    QPainter painter(this);
    // Drawing into rect() scales the picture to the widget, so its pixel size may differ from the
    // screen's size in Qt's coordinates. A null picture leaves the dark veil alone.
    if (!m_frozen.isNull())
        painter.drawImage(rect(), m_frozen);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void ClickStopperWindows::show(const QList<Screen>& screens, const QRect& hole) {
    // A second call replaces the earlier shields instead of stacking new ones over them.
    hide();
    for (const Screen& screen : screens) {
        auto window = std::make_unique<ClickStopperView>(screen.frozen);
        window->setWindowFlags(kAboveEverything);
        window->setObjectName(QStringLiteral("clickStopper"));
        window->setGeometry(screen.geometry);
        QRegion shape(QRect(QPoint(0, 0), screen.geometry.size()));
        // The hole comes in desktop coordinates and the mask counts from the shield's own corner.
        // For a screen at (1920, 0), a hole at (2000, 100) is cut at (80, 100). A hole lying on
        // another screen takes nothing away.
        shape -= QRegion(hole.translated(-screen.geometry.topLeft()));
        // The bounding shape also bounds where input lands.
        window->setMask(shape);
        window->show();
        m_windows.push_back(std::move(window));
    }
}

void ClickStopperWindows::hide() {
    for (auto& window : m_windows)
        window->hide();
    m_windows.clear();
}

std::unique_ptr<ScrollingProgressWindow>
ScrollingProgressWindow::showWindowWithMessage(const QString& message, bool allowCancel) {
    auto window = std::make_unique<ScrollingProgressWindow>();
    // Goes before showProgressWindow, which creates the Cancel button or leaves it out for good.
    // The message and title go after it, as they are ignored while there is no window.
    window->setAllowCancel(allowCancel);
    window->showProgressWindow();
    window->setMessage(message);
    window->setWasCancelled(false);
    window->setTitle(QStringLiteral("Vistrel"));
    return window;
}

ScrollingProgressWindow::~ScrollingProgressWindow() {
    closeProgressWindow();
}

void ScrollingProgressWindow::showProgressWindow() {
    if (m_progressWindow)
        return;
    // A titled window of the desktop's own, 440 × 100: it may be moved aside while it works.
    m_progressWindow = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint |
                                                              Qt::CustomizeWindowHint);
    m_progressWindow->setObjectName(QStringLiteral("panoramicProgressWindow"));
    m_progressWindow->setFixedSize(440, 100);
    // The layout's y-up places turned into rows from the top.
    m_textField = new QLabel(m_progressWindow.get());
    // Integer division makes 200 / 3 equal 66, so the text starts at row 14. The bar follows at
    // row 46 and the button at row 63, ending at 95 of the 100 rows.
    m_textField->setGeometry(0, 100 - 200 / 3 - 20, 440, 20);
    m_textField->setAlignment(Qt::AlignCenter);
    m_textField->setWordWrap(true);
    m_progressBar = new QProgressBar(m_progressWindow.get());
    m_progressBar->setGeometry(20, 100 - 40 - 14, 400, 14);
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    percentageCompleted(0);
    if (m_allowCancel) {
        m_cancelButton =
            new QPushButton(Platform::tr(QStringLiteral("Common"), QStringLiteral("Cancel")),
                            m_progressWindow.get());
        m_cancelButton->setObjectName(QStringLiteral("cancelStitching"));
        m_cancelButton->setGeometry(167, 100 - 5 - 32, 106, 32);
        QObject::connect(m_cancelButton, &QPushButton::clicked, m_progressWindow.get(),
                         [this] { cancelPressed(); });
    }
    // The offset is half of 440 × 100, which centres the window in the area panels leave free.
    // Without a primary screen it is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_progressWindow->move(screen->availableGeometry().center() - QPoint(220, 50));
    m_progressWindow->show();
    m_progressWindow->raise();
    m_progressWindow->activateWindow();
}

QString ScrollingProgressWindow::message() const {
    return m_textField ? m_textField->text() : QString();
}

void ScrollingProgressWindow::setMessage(const QString& text) {
    if (!m_textField)
        return;
    m_textField->setText(text);
    // Paints now instead of waiting for the event loop, so the text appears even if the caller
    // goes straight on to long work on this thread.
    m_progressWindow->repaint();
}

QString ScrollingProgressWindow::title() const {
    return m_progressWindow ? m_progressWindow->windowTitle() : QString();
}

void ScrollingProgressWindow::setTitle(const QString& text) {
    if (m_progressWindow)
        m_progressWindow->setWindowTitle(text);
}

void ScrollingProgressWindow::percentageCompleted(double percent) {
    updateProgressValue(percent);
}

void ScrollingProgressWindow::updateProgressValue(double percent) {
    if (!m_progressWindow || !m_progressBar)
        return;
    // A maximum of 0 marks the busy bar that makeIndeterminate sets up. The range has to come back
    // before setValue, or the percentage would have no scale.
    if (m_progressBar->maximum() == 0) {
        m_progressBar->setRange(0, 100);
        m_progressBar->repaint();
    }
    // Out-of-range values are clamped and fractions cut off, so 99.9 shows as 99 and 130 as 100.
    m_progressBar->setValue(int(std::clamp(percent, 0.0, 100.0)));
}

void ScrollingProgressWindow::makeIndeterminate() {
    if (m_progressBar)
        m_progressBar->setRange(0, 0);
}

// Stops no work by itself: the flag tells the stitching, which has to look at wasCancelled. The
// hidden window keeps its widgets, so progress still being reported lands on live objects.
void ScrollingProgressWindow::cancelPressed() {
    Platform::log(QStringLiteral("Panoramic capture: cancel asked while stitching"));
    m_wasCancelled = true;
    if (m_progressWindow)
        m_progressWindow->hide();
}

// Clears the child pointers first, because message, setMessage and the progress calls test them.
// Afterwards showProgressWindow can build a new window. A repeated call, such as the destructor's
// after an explicit close, returns at once.
void ScrollingProgressWindow::closeProgressWindow() {
    if (!m_progressWindow)
        return;
    m_progressBar = nullptr;
    m_textField = nullptr;
    m_cancelButton = nullptr;
    m_progressWindow->hide();
    // The button that may have called this is the window's child: the window goes at the
    // next turn.
    m_progressWindow.release()->deleteLater();
}
