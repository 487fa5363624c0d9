#pragma once

#include "Libraries/KorvaneKit/KRKPopover.h"

#include <QColor>

// A pop-over drawn in its own colours: a fill with rounded corners and a pointer, a small
// triangle on the side facing the control it opened from, which may take a colour of its own
// (a content whose top band differs from its body gives the pointer the band's colour). The
// window is shaped to the outline, so the corners and the pointer need no compositor.
class KRVPopover : public KRKPopover {
public:
    static constexpr int kPointerHeight = 8;

    static KRVPopover* popoverForViewController(QWidget* content,
                                                Behavior behavior = Behavior::Transient);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    // The fill colour until one is given.
    QColor pointerColor() const { return m_pointer.isValid() ? m_pointer : m_fill; }
    void setPointerColor(const QColor& color);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    // As the kit's pop-over opens, then points at the middle of the rectangle (clamped to the
    // straight part of the edge).
    void showRelativeToRect(const QRect& rect, QWidget* ofView, Edge preferredEdge = Edge::MinY);
    // Where the pointer's tip is in the pop-over, and whether it is on the top edge.
    QPoint pointerTip() const;
    bool pointerOnTop() const { return m_pointerOnTop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    KRVPopover(QWidget* content, Behavior behavior);
    QPainterPath outline() const;
    void updateShape();

    QColor m_fill;
    QColor m_pointer;
    qreal m_cornerRadius = 0;
    int m_pointerX = -1;
    bool m_pointerOnTop = true;
};
