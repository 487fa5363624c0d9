/*
 * Shows a small panel with the seconds left and a Cancel button, and keeps it off the menus that
 * open over it. The count is not kept here: the caller passes each new value to showWithSeconds,
 * which builds the panel at the first call, and centres it and starts the timer whenever it was
 * hidden. Each timer pass compares the panel with the menus in the window list, moves it if needed
 * and arms the next pass. Closing stops the timer, and a cancel also posts a notification.
 */
#include "VistrelCapHelper/MenuCaptureWindowController.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/Screens.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

// The clock is held by reference and the window server as a bare pointer, so any passed in must
// outlive the controller.
MenuCaptureWindowController::MenuCaptureWindowController(
    Platform::Clock* clock, Platform::Display::WindowServer* windowServer)
    : m_clock(clock ? *clock : Platform::Clock::system()), m_windowServer(windowServer) {}

MenuCaptureWindowController::~MenuCaptureWindowController() {
    // The pending callback holds a bare this.
    m_moveMenuCaptureWindowTimer.cancel();
}

QString MenuCaptureWindowController::cancelledNotificationName() {
    return QStringLiteral("VLMenuCaptureCancelledNotification");
}

QString MenuCaptureWindowController::textForSeconds(qint64 seconds) {
    return Platform::format(localized("Open a menu. It is captured in %d seconds."),
                            qint32(seconds));
}

qint64 MenuCaptureWindowController::countdownSeconds() {
    const qint64 stored = VistrelSharedUserDefaults::standardUserDefaults().integerForKey(
        QLatin1String(keySharedPref_DelayCaptureTime));
    // A stored 0 or a negative value gives 3, and 10 stays 10.
    return std::max<qint64>(3, stored);
}

void MenuCaptureWindowController::showWithSeconds(qint64 seconds) {
    if (!m_window) {
        // Never focused: the menu the person opens keeps the keyboard.
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                          Qt::WindowStaysOnTopHint |
                                                          Qt::WindowDoesNotAcceptFocus);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setWindowTitle(localized("Menu Capture"));
        auto* layout = new QHBoxLayout(m_window.get());
        m_label = new QLabel(m_window.get());
        layout->addWidget(m_label);
        auto* cancel = new QPushButton(localized("Cancel"), m_window.get());
        cancel->setFocusPolicy(Qt::NoFocus);
        // The button is a child of m_window, which this object owns, so the connection ends before
        // the captured this does.
        QObject::connect(cancel, &QPushButton::clicked, [this] { cancelMenuCapture(); });
        layout->addWidget(cancel);
    }
    m_label->setText(textForSeconds(seconds));
    // Sized before it is placed, since the centring below uses the size and the new text may need
    // another width.
    m_window->adjustSize();
    // Later calls while the panel is visible change text and size only. Placing it each time would
    // pull it back over a menu it has just left.
    if (!m_window->isVisible()) {
        const QRectF main = mainScreenFrame();
        const QSizeF size = m_window->size();
        moveTo(makeWindowFrameAtPoint(
            QPointF(main.center().x() - size.width() / 2, main.center().y() - size.height() / 2)));
        m_window->show();
        scheduleMoveMenuWindowTimer();
    }
}

void MenuCaptureWindowController::close() {
    m_moveMenuCaptureWindowTimer.cancel();
    if (m_window)
        m_window->hide();
}

void MenuCaptureWindowController::cancelMenuCapture() {
    Platform::log(QStringLiteral("Menu capture cancelled"));
    // Closed before the post, so observers find the panel hidden and its timer stopped.
    close();
    Platform::NotificationCenter::defaultCenter().post(cancelledNotificationName());
}

QRectF MenuCaptureWindowController::mainScreenFrame() const {
    return Platform::Screens::main().frame;
}

QRectF MenuCaptureWindowController::frame() const {
    // The origin is the one last asked for, the size the widget's present one, because a new text
    // can resize the panel without a move.
    return m_window ? QRectF(m_frame.topLeft(), QSizeF(m_window->size())) : QRectF();
}

void MenuCaptureWindowController::moveTo(const QRectF& frame) {
    // Kept as asked: a managed window's own geometry lags behind the window manager's move.
    m_frame = frame;
    // Converted first, then the corner is taken: in y-up coordinates topLeft() is the lower-left
    // corner, while Qt wants the upper-left one.
    m_window->move(Platform::Screens::toQt(frame).topLeft().toPoint());
}

QRectF MenuCaptureWindowController::makeWindowFrameAtPoint(const QPointF& origin) const {
    return QRectF(origin, m_window ? QSizeF(m_window->size()) : QSizeF());
}

QRectF MenuCaptureWindowController::nextMenuCaptureWindowFrame(const QRectF& menus,
                                                               const QSizeF& panel,
                                                               const QRectF& main) {
    // On a 1920 × 1080 main screen at the origin, a 300 × 50 panel gives A at (0, 0), B at (810,
    // 515) and C at (1620, 1030). Menus over B alone send it to A; menus over A send it to C,
    // whatever else they cover.
    const QRectF a(QPointF(0, 0), panel);
    const QRectF b(
        QPointF(main.center().x() - panel.width() / 2, main.center().y() - panel.height() / 2),
        panel);
    const QRectF c(QPointF(main.right() - panel.width(), main.bottom() - panel.height()), panel);
    if (a.intersects(menus))
        return c;
    if (b.intersects(menus))
        return a;
    return b;
}

void MenuCaptureWindowController::scheduleMoveMenuWindowTimer() {
    // At most one pass is pending, however often this is called.
    m_moveMenuCaptureWindowTimer.cancel();
    m_moveMenuCaptureWindowTimer =
        m_clock.schedule(kMoveInterval, [this] { moveMenuCaptureWindowTimerFired(); });
}

void MenuCaptureWindowController::moveMenuCaptureWindowTimerFired() {
    // No new pass is armed for a hidden panel, so the chain ends here until showWithSeconds starts
    // it again.
    if (!isShown())
        return;
    QRectF menus;
    bool covered = false;
    const QRectF panel = frame();
    for (const WindowInfoRef& info : WindowLevelHelpers::windowInfos(m_windowServer)) {
        if (!info->isMenu())
            continue;
        // Every open menu joins the union, though only one that touches the panel causes a move;
        // the new place is then judged against all of them.
        menus = menus.isEmpty() ? info->frame() : menus.united(info->frame());
        covered = covered || info->frame().intersects(panel);
    }
    if (covered) {
        const QRectF next = nextMenuCaptureWindowFrame(menus, panel.size(), mainScreenFrame());
        Platform::log(QStringLiteral("Menu capture panel moves out of the menus' way"));
        moveTo(next);
    }
    scheduleMoveMenuWindowTimer();
}

bool MenuCaptureWindowController::isShown() const {
    return m_window && m_window->isVisible();
}

QString MenuCaptureWindowController::text() const {
    return m_label ? m_label->text() : QString();
}
