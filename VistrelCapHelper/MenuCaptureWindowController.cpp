#include "VistrelCapHelper/MenuCaptureWindowController.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

MenuCaptureWindowController::MenuCaptureWindowController() = default;

MenuCaptureWindowController::~MenuCaptureWindowController() = default;

QString MenuCaptureWindowController::textForSeconds(qint64 seconds) {
    return Platform::format(localized("Open a menu. It is captured in %d seconds."), qint32(seconds));
}

qint64 MenuCaptureWindowController::countdownSeconds() {
    const qint64 stored =
        VistrelSharedUserDefaults::standardUserDefaults().integerForKey(QLatin1String(keySharedPref_DelayCaptureTime));
    return std::max<qint64>(3, stored);
}

void MenuCaptureWindowController::showWithSeconds(qint64 seconds) {
    if (!m_window) {
        // Never focused: the menu the person opens keeps the keyboard.
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                          Qt::WindowDoesNotAcceptFocus);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->setWindowTitle(localized("Menu Capture"));
        auto* layout = new QHBoxLayout(m_window.get());
        m_label = new QLabel(m_window.get());
        layout->addWidget(m_label);
    }
    m_label->setText(textForSeconds(seconds));
    m_window->adjustSize();
    if (!m_window->isVisible()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            m_window->move(area.center() - QPoint(m_window->width() / 2, m_window->height() / 2));
        }
        m_window->show();
    }
}

void MenuCaptureWindowController::close() {
    if (m_window)
        m_window->hide();
}

bool MenuCaptureWindowController::isShown() const {
    return m_window && m_window->isVisible();
}

QString MenuCaptureWindowController::text() const {
    return m_label ? m_label->text() : QString();
}
