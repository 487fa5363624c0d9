#pragma once

#include <QLineF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <QLabel>
class QPainter;
class QWidget;

// The drawing of a stackable pop-up: a rounded themed body, a title label, the arrow area at
// the right end (left of the settings button when that shows) and a separator line between
// arrow and gear. Coordinates are the control's own (y grows downwards).
class StackablePopUpButtonCell {
public:
    explicit StackablePopUpButtonCell(QWidget* controlView);
    ~StackablePopUpButtonCell();
    StackablePopUpButtonCell(const StackablePopUpButtonCell&) = delete;
    StackablePopUpButtonCell& operator=(const StackablePopUpButtonCell&) = delete;

    // Points reserved at the right end for the settings button; 0 while it is hidden.
    double horizontalImageOffset() const { return m_horizontalImageOffset; }
    void setHorizontalImageOffset(double offset) { m_horizontalImageOffset = offset; }

    QLabel* textLabel() const { return m_textLabel; }

    // The arrow area of bounds of width W and height H: (W - 25 - offset, 0, 25, H). The
    // bounds' origin is not added.
    QRectF stateImageRectForBounds(const QRectF& bounds) const;
    void drawStateImageWithFrame(QPainter& painter, const QRectF& frame) const;
    void drawBorderAndBackgroundWithFrame(QPainter& painter, const QRectF& frame) const;
    // Places and fills the title label; answers the label's rectangle.
    QRectF drawTitle(const QString& title, const QRectF& frame);
    // The separator line between arrow and gear in `frame`, as (x, top y, bottom y); only
    // meaningful while the offset is not 0.
    QLineF separatorLineForFrame(const QRectF& frame) const;

private:
    QPointer<QWidget> m_controlView;
    QPointer<QLabel> m_textLabel;
    double m_horizontalImageOffset = 0.0;
};
