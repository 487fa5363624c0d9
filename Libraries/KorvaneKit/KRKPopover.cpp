#include "Libraries/KorvaneKit/KRKPopover.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QGuiApplication>

#include <algorithm>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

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
    setParent(window, m_behavior == Behavior::Transient
                          ? Qt::Popup
                          : Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    adjustSize();
    // The control's rectangle in the window, then the side with room for the pop-over.
    QRect anchor = rect;
    if (ofView && window)
        anchor = QRect(ofView->mapTo(window, rect.topLeft()), rect.size());
    const int windowHeight = window ? window->height() : 0;
    QPoint at;
    if (preferredEdge == Edge::MaxX) {
        const bool roomRight = !window || anchor.right() + 4 + width() <= window->width();
        at = QPoint(roomRight ? anchor.right() + 4 : anchor.left() - 4 - width(), anchor.center().y() - height() / 2);
        if (window)
            at.setY(std::clamp(at.y(), 0, std::max(0, windowHeight - height())));
    } else {
        const bool roomBelow = anchor.bottom() + 4 + height() <= windowHeight;
        const bool below = preferredEdge == Edge::MinY ? roomBelow : anchor.top() - 4 - height() < 0;
        at = QPoint(anchor.center().x() - width() / 2, below ? anchor.bottom() + 4 : anchor.top() - 4 - height());
    }
    if (window) {
        at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - width())));
        at = window->mapToGlobal(at);
    }
    move(at);
    show();
    raise();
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
