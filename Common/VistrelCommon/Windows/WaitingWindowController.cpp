/*
 * Keeps one shared waiting window with a message and a cancel button. Starting stores the caller's
 * block and shows the window; the button and the window's close event both lead to cancel(), which
 * runs the block and then stops waiting. Stopping hides the window and drops the block, so the
 * same window can be started again with another. The shared instance must be initialised first;
 * until then its getter returns null.
 */
#include "Common/VistrelCommon/Windows/WaitingWindowController.h"

#include "Platform/Core/StringTables.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {
// Returns the pointer by reference, so that the initialiser can set what the getter reads.
WaitingWindowController*& sharedInstance() {
    static WaitingWindowController* instance = nullptr;
    return instance;
}
} // namespace

void WaitingWindowController::initWaitingWindowWithPanelBehavior(bool panel) {
    // The first call decides between panel and window; later calls keep the existing instance
    // whatever they pass.
    if (!sharedInstance())
        sharedInstance() = new WaitingWindowController(panel);
}

WaitingWindowController* WaitingWindowController::sharedWaitingWindow() {
    return sharedInstance();
}

WaitingWindowController::WaitingWindowController(bool panel) : m_panel(panel) {
    m_window = new QWidget(nullptr, panel ? Qt::Tool : Qt::Window);
    m_window->setObjectName(panel ? QStringLiteral("WaitingPanelController")
                                  : QStringLiteral("WaitingWindowController"));
    m_window->resize(420, 180);
    m_imageView = new QLabel(m_window);
    m_imageView->setGeometry(20, 20, 64, 64);
    m_headerText = new QLabel(m_window);
    m_headerText->setGeometry(104, 20, 296, 22);
    QFont bold = m_headerText->font();
    bold.setBold(true);
    m_headerText->setFont(bold);
    m_messageText = new QLabel(m_window);
    m_messageText->setWordWrap(true);
    m_messageText->setGeometry(104, 48, 296, 54);
    m_cancelButton = new QPushButton(
        Platform::tr(QStringLiteral("VistrelCommon"), QStringLiteral("Cancel")), m_window);
    m_cancelButton->setGeometry(310, 112, 90, 28);
    connect(m_cancelButton, &QPushButton::clicked, this, &WaitingWindowController::cancel);
    // The window is a plain QWidget, so its close event is caught by this filter instead of an
    // override.
    m_window->installEventFilter(this);
    windowDidLoad();
}

void WaitingWindowController::windowDidLoad() {
    const QIcon icon = QApplication::windowIcon();
    m_imageView->setPixmap(icon.pixmap(64, 64));
}

bool WaitingWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Close) {
        // The close button cancels; the window is hidden, not closed.
        event->ignore();
        cancel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void WaitingWindowController::startWaitingWithCancelBlock(CancelBlock cancelBlock) {
    // A block left from an earlier start is replaced without being called.
    m_cancelBlock = std::move(cancelBlock);
    resizeWindowForLayout();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WaitingWindowController::stopWaiting() {
    m_window->hide();
    m_cancelBlock = nullptr;
}

void WaitingWindowController::cancel() {
    // Runs a copy, because the block may itself call stopWaiting(), which clears m_cancelBlock
    // while the block is still running.
    if (CancelBlock block = m_cancelBlock)
        block();
    stopWaiting();
}

void WaitingWindowController::resizeWindowForLayout() {
    const int contentHeight = m_window->height();
    // The button's distance from the bottom of the content (the y of a bottom-left origin).
    const int y = contentHeight - m_cancelButton->geometry().bottom() - 1;
    // Leaves 20 pixels below the button. At first the height is 180 and the button's bottom() 139,
    // so y is 40 and the height becomes 160; a second run finds y at 20 and changes nothing.
    m_window->resize(m_window->width(), contentHeight - (y - 20));
}

void WaitingWindowController::center() {
    if (QScreen* screen =
            m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen()) {
        // The available area leaves out space the desktop reserves, such as a taskbar; the corner
        // placement below uses the whole screen instead.
        const QRect area = screen->availableGeometry();
        m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
    }
}

void WaitingWindowController::moveToTopRightOfMainScreen() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect full = screen->geometry();
        // The frame's width is used so that the outer right edge meets the screen's: on a screen
        // 1920 wide at x 0, a frame 420 wide goes to x 1500.
        m_window->move(full.x() + full.width() - m_window->frameGeometry().width(), full.y());
    }
}
