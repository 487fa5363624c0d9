/*
 * Shows the seconds left before a capture in a small window with a stop button. The window is
 * built on the first showWithSeconds and kept; later calls change the number, fit the size and
 * place it again. close only hides it, so the next countdown reuses the same widgets.
 */
#include "VistrelCapHelper/DelayCountdownWindowController.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

constexpr int kMarginFromScreenEdges = 10;

} // namespace

DelayCountdownWindowController::DelayCountdownWindowController(std::function<void()> stop)
    : m_stop(std::move(stop)) {}

// Defined here because the header only declares QWidget, and unique_ptr needs the complete type to
// delete it.
DelayCountdownWindowController::~DelayCountdownWindowController() = default;

void DelayCountdownWindowController::showWithSeconds(qint64 seconds) {
    if (!m_window) {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                          Qt::WindowStaysOnTopHint |
                                                          Qt::WindowDoesNotAcceptFocus);
        // The window flag refuses focus; this attribute also keeps show() from activating the
        // window.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setWindowTitle(localized("Capture Delay"));
        auto* layout = new QVBoxLayout(m_window.get());
        m_label = new QLabel(m_window.get());
        m_label->setAlignment(Qt::AlignCenter);
        QFont font = m_label->font();
        font.setPointSizeF(font.pointSizeF() * 3);
        font.setBold(true);
        m_label->setFont(font);
        layout->addWidget(m_label);
        auto* stop = new QPushButton(localized("Stop Countdown"), m_window.get());
        stop->setObjectName(QStringLiteral("stopCountdown"));
        stop->setFocusPolicy(Qt::NoFocus);
        // The window is the context of both the connection and the queued call, so neither runs
        // once it is gone. The queued call carries its own copy of the callback.
        QObject::connect(stop, &QPushButton::clicked, m_window.get(), [this] {
            Platform::log(QStringLiteral("The countdown window stops the countdown"));
            // The stop closes this window: it runs after the click has been handled.
            if (m_stop)
                QMetaObject::invokeMethod(
                    m_window.get(), [stop = m_stop] { stop(); }, Qt::QueuedConnection);
        });
        layout->addWidget(stop);
    }
    m_label->setText(QString::number(seconds));
    m_window->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on an area 1920 wide starting at
        // 0, a window 200 wide goes to 1919 + 1 - 10 - 200 = 1710.
        m_window->move(area.right() + 1 - kMarginFromScreenEdges - m_window->width(),
                       area.bottom() + 1 - kMarginFromScreenEdges - m_window->height());
    }
    if (!m_window->isVisible())
        m_window->show();
}

void DelayCountdownWindowController::close() {
    if (m_window)
        m_window->hide();
}

bool DelayCountdownWindowController::isShown() const {
    return m_window && m_window->isVisible();
}

QString DelayCountdownWindowController::text() const {
    // After close this still gives the last number shown; before the first show there is no label
    // and the string is empty.
    return m_label ? m_label->text() : QString();
}
