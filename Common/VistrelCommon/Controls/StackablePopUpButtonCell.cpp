/*
 * Paints the body, arrow and separator of the pop-up, and shows its title in a child label instead
 * of painting it. One right-hand offset, set by the control, moves the arrow area, and with it the
 * separator, to the left to make room for the gear. The title's frame must already have that
 * offset taken off by the caller.
 */
#include "Common/VistrelCommon/Controls/StackablePopUpButtonCell.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kArrowAreaWidth = 25.0;
}

StackablePopUpButtonCell::StackablePopUpButtonCell(QWidget* controlView)
    : m_controlView(controlView) {
    // Made with a zero frame; it joins the control the first time a title is drawn.
    m_textLabel = new QLabel;
    m_textLabel->setGeometry(0, 0, 0, 0);
    m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textLabel->setAutoFillBackground(false);
    m_textLabel->setTextFormat(Qt::PlainText);
}

StackablePopUpButtonCell::~StackablePopUpButtonCell() {
    // Once drawTitle has given the label to the control, the control deletes it; a label that was
    // never drawn still belongs to the cell.
    if (m_textLabel && !m_textLabel->parent())
        delete m_textLabel;
}

QRectF StackablePopUpButtonCell::stateImageRectForBounds(const QRectF& bounds) const {
    return QRectF(bounds.width() - kArrowAreaWidth - m_horizontalImageOffset, 0, kArrowAreaWidth,
                  bounds.height());
}

void StackablePopUpButtonCell::drawStateImageWithFrame(QPainter& painter,
                                                       const QRectF& frame) const {
    painter.save();
    const QPointF c = stateImageRectForBounds(frame).center();
    QPainterPath arrow;
    // y grows downwards, so the tip lies below the base: centred on (187.5, 13), the arrow goes
    // from (187.5, 15) to the corners (183.5, 11) and (191.5, 11).
    arrow.moveTo(c.x(), c.y() + 2);
    arrow.lineTo(c.x() - 4, c.y() - 2);
    arrow.lineTo(c.x() + 4, c.y() - 2);
    arrow.closeSubpath();
    painter.fillPath(arrow, KRKThemeManager::sharedInstance().textColor());
    painter.restore();
}

QLineF StackablePopUpButtonCell::separatorLineForFrame(const QRectF& frame) const {
    const QRectF inset = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    // For a frame of 200 x 26 and an offset of 20 the inset is 199 x 25, which gives a line at x =
    // 179 from y = 24 up to y = 2.
    const double x = stateImageRectForBounds(inset).right();
    return QLineF(x, inset.height() - 1, x, 2);
}

void StackablePopUpButtonCell::drawBorderAndBackgroundWithFrame(QPainter& painter,
                                                                const QRectF& frame) const {
    painter.save();
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Half a pixel inwards, so that the one-pixel outline covers whole pixels instead of
    // straddling two.
    const QRectF inset = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath body;
    body.addRoundedRect(inset, 2, 2);
    painter.fillPath(body, theme.controlColor());
    painter.setPen(QPen(theme.controlOutlineColor(), 1));
    painter.drawPath(body);
    if (m_horizontalImageOffset != 0.0)
        painter.drawLine(separatorLineForFrame(frame));
    painter.restore();
}

QRectF StackablePopUpButtonCell::drawTitle(const QString& title, const QRectF& frame) {
    const QRectF rect(frame.x(), 4, frame.width() - kArrowAreaWidth, frame.height());
    if (!m_textLabel)
        return rect;
    m_textLabel->setGeometry(rect.toRect());
    // Truncated at the tail, like every title of the platform's pop-ups.
    const QString shown =
        m_textLabel->fontMetrics().elidedText(title, Qt::ElideRight, int(rect.width()));
    if (m_textLabel->text() != shown)
        m_textLabel->setText(shown);
    QPalette palette = m_textLabel->palette();
    palette.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
    m_textLabel->setPalette(palette);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!m_textLabel->parent() && m_controlView) {
        // setParent leaves a widget hidden, hence the show().
        m_textLabel->setParent(m_controlView);
        m_textLabel->show();
    }
    return rect;
}
