/*
 * Draws a push button entirely in paintEvent from stored settings. The checked flag of
 * QAbstractButton is the state: shownTitle, shownImage and shownTextColor choose by it, and
 * sizeHint measures with the same margin and gap that paintEvent uses. Setters for what is drawn
 * schedule a repaint, and those whose value sizeHint reads call updateGeometry as well.
 */
#include "Libraries/KorvaneKit/KRKButton.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QPainter>
#include <QPainterPath>

KRKButton::KRKButton(QWidget* parent) : QPushButton(parent) {
    setUp();
}

KRKButton::KRKButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setUp();
}

void KRKButton::setUp() {
    setCursor(Qt::PointingHandCursor);
    // Clicks and setState both end here, because Qt emits toggled only when the checked flag
    // really changes; setting the state it already has emits nothing.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        update();
        emit stateChanged(on ? 1 : 0);
    });
    // The theme's colours are read while painting, so a repaint is enough to take up new ones;
    // update() has overloads, hence the explicit choice of the one without arguments.
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
}

void KRKButton::setCornerRadius(qreal radius) {
    m_cornerRadius = radius;
    update();
}

void KRKButton::setMargin(int margin) {
    m_margin = std::max(0, margin);
    updateGeometry();
    update();
}

void KRKButton::setButtonType(ButtonType type) {
    m_type = type;
    setCheckable(type == ButtonType::Toggle);
}

void KRKButton::setState(int state) {
    // Any non-zero value means on: setState(2) reads back as 1. The type has to be set first,
    // since a momentary button ignores the call.
    if (m_type == ButtonType::Toggle)
        setChecked(state != 0);
}

void KRKButton::setAlternateTitle(const QString& title) {
    m_alternateTitle = title;
    updateGeometry();
    update();
}

void KRKButton::setImage(const QImage& image) {
    m_image = image;
    updateGeometry();
    update();
}

void KRKButton::setAlternateImage(const QImage& image) {
    m_alternateImage = image;
    update();
}

void KRKButton::setSyncImageColorWithText(bool sync) {
    m_syncImageColor = sync;
    update();
}

QColor KRKButton::backgroundColor() const {
    // An invalid colour stands for unset, so passing QColor() to the setter goes back to the
    // theme.
    return m_background.isValid() ? m_background : KRKThemeManager::sharedInstance().controlColor();
}

void KRKButton::setBackgroundColor(const QColor& color) {
    m_background = color;
    update();
}

QColor KRKButton::textColor() const {
    return m_text.isValid() ? m_text : KRKThemeManager::sharedInstance().textColor();
}

void KRKButton::setTextColor(const QColor& color) {
    m_text = color;
    update();
}

QColor KRKButton::textAlternateColor() const {
    return m_textAlternate.isValid() ? m_textAlternate : textColor();
}

void KRKButton::setTextAlternateColor(const QColor& color) {
    m_textAlternate = color;
    update();
}

QString KRKButton::shownTitle() const {
    return state() == 1 && !m_alternateTitle.isEmpty() ? m_alternateTitle : text();
}

QImage KRKButton::shownImage() const {
    const QImage& image = state() == 1 && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    if (image.isNull() || !m_syncImageColor)
        return image;
    return KRKImage::imageTintedWithColor(image, shownTextColor());
}

QColor KRKButton::shownTextColor() const {
    return state() == 1 ? textAlternateColor() : textColor();
}

QSize KRKButton::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 2 * m_margin;
    int height = metrics.height();
    // The wider of the two titles counts, so a change of title on toggling needs no new width.
    // With margin 6, a 16 x 16 image, a 60 wide title and a font height of 15, the hint is 12 + 60
    // + 16 + 4 = 92 by 16 + 8 + 4 = 28.
    const QString longer =
        metrics.horizontalAdvance(m_alternateTitle) > metrics.horizontalAdvance(text())
            ? m_alternateTitle
            : text();
    width += metrics.horizontalAdvance(longer);
    if (!m_image.isNull()) {
        width += m_image.width() + (longer.isEmpty() ? 0 : 4);
        height = std::max(height, m_image.height());
    }
    return QSize(width, height + 2 * std::min(m_margin, 4) + 4);
}

void KRKButton::setStrokeColor(const QColor& color) {
    m_stroke = color;
    update();
}

void KRKButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on whole pixels instead of smearing
    // it over two rows.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, m_cornerRadius, m_cornerRadius);
    QColor fill = backgroundColor();
    if (isDown())
        fill = fill.darker(115);
    painter.fillPath(outline, fill);
    if (m_stroke.isValid()) {
        painter.setPen(QPen(m_stroke, 1));
        painter.drawPath(outline);
    }
    const QImage image = shownImage();
    const QString title = shownTitle();
    const QFontMetrics metrics(font());
    const int titleWidth = metrics.horizontalAdvance(title);
    const int imageWidth = image.isNull() ? 0 : image.width() + (title.isEmpty() ? 0 : 4);
    // Image and title centred together; the margin keeps them off the frame.
    const int contentWidth = std::min(imageWidth + titleWidth, width() - 2 * m_margin);
    // At a width of 92 with a 16 wide image, a 60 wide title and margin 6, the content takes 80
    // and x starts at 6; after image and gap x is 26, leaving 92 - 6 - 26 = 60, just the title's
    // width.
    int x = (width() - contentWidth) / 2;
    if (!image.isNull()) {
        painter.drawImage(QPointF(x, (height() - image.height()) / 2.0), image);
        x += imageWidth;
    }
    painter.setPen(shownTextColor());
    // Cut short only when it does not fit: eliding to exactly its own advance already cuts a
    // title, which its size hint makes room for to the point.
    const int available = width() - m_margin - x;
    const QString drawn =
        titleWidth <= available ? title : metrics.elidedText(title, Qt::ElideRight, available);
    painter.drawText(QRect(x, 0, available, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, drawn);
    // Laid over everything drawn so far, so fill, image and title all grey together.
    if (!isEnabled())
        painter.fillPath(outline, QColor(128, 128, 128, 90));
    if (hasFocus()) {
        painter.setPen(QPen(KRKThemeManager::sharedInstance().vistrelBrightColor(), 1.5));
        painter.drawPath(outline);
    }
}
