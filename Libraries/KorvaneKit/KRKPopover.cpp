#include "Libraries/KorvaneKit/KRKPopover.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QGuiApplication>

#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

KRKPopover* KRKPopover::popoverForViewController(QWidget* content, Behavior behavior) {
    return new KRKPopover(content, behavior);
}

KRKPopover::KRKPopover(QWidget* content, Behavior behavior)
    : QFrame(nullptr), m_content(content), m_behavior(behavior) {
    setObjectName(QStringLiteral("KRKPopover"));
    setFrameShape(QFrame::StyledPanel);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    if (content)
        layout->addWidget(content);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, KRKThemeManager::sharedInstance().mainPanelColor());
    colours.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
    setPalette(colours);
    setAutoFillBackground(true);
}

void KRKPopover::showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge) {
    QWidget* window = ofView ? ofView->window() : nullptr;
    // Beside a window the window manager leaves alone (a panel over the selection overlay,
    // which holds the pointer and the keyboard) a pop-over that closes only when told is left
    // alone too and takes no focus: a managed one would be stacked under the overlay, and the
    // keys are the selection's.
    const bool unmanaged = m_behavior == Behavior::ApplicationDefined && window &&
                           window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    Qt::WindowFlags flags = m_behavior == Behavior::Transient
                                ? Qt::WindowFlags(Qt::Popup)
                                : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (unmanaged)
        flags |= Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;
    setParent(window, flags);
    adjustSize();
    // The control's rectangle and the room around it, in global coordinates: the window's, or
    // for a pop-over beside a small unmanaged panel its screen's.
    QRect anchor = rect;
    if (ofView && window)
        anchor = QRect(ofView->mapToGlobal(rect.topLeft()), rect.size());
    QRect area;
    if (window)
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (unmanaged)
        if (const QScreen* screen = window->screen())
            area = screen->availableGeometry();
    const int areaBottom = area.top() + area.height();
    QPoint at;
    if (preferredEdge == Edge::MaxX) {
        const bool roomRight =
            !window || anchor.right() + 4 + width() <= area.left() + area.width();
        at = QPoint(roomRight ? anchor.right() + 4 : anchor.left() - 4 - width(),
                    anchor.center().y() - height() / 2);
        if (window)
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), areaBottom - height())));
    } else {
        const bool roomBelow = anchor.bottom() + 4 + height() <= areaBottom;
        const bool below =
            preferredEdge == Edge::MinY ? roomBelow : anchor.top() - 4 - height() < area.top();
        at = QPoint(anchor.center().x() - width() / 2,
                    below ? anchor.bottom() + 4 : anchor.top() - 4 - height());
    }
    if (window)
        at.setX(std::clamp(at.x(), area.left(),
                           std::max(area.left(), area.left() + area.width() - width())));
    move(at);
    show();
    raise();
    if (unmanaged)
        return;
    activateWindow();
    if (m_content)
        m_content->setFocus();
}

void KRKPopover::close() {
    if (m_closed)
        return;
    hide();
    finishClosing();
}

void KRKPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A transient pop-over hides itself when the user clicks elsewhere.
    finishClosing();
}

void KRKPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_behavior == Behavior::Transient) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void KRKPopover::finishClosing() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_willClose)
        m_willClose();
    if (m_didClose)
        m_didClose();
    deleteLater();
}
