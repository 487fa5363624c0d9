/*
 * Draws a control with four bars that switch the sides of an edge effect on and off, and a centre
 * button whose menu picks the style. The pictures are painted in code on request and cached by
 * name. Bars and click zones are laid out with y pointing up; mousePressEvent converts incoming
 * points and draw converts outgoing rectangles. awakeFromNib has to run once the view has its
 * size, because it builds the parts and the button's place from it. The parts themselves hold
 * which sides are on, and each change of them ends in setCtrlEdgeEffectsSides, which repaints and
 * emits.
 */
#include "Common/Effects/Panels/EdgeControlView.h"

#include "Platform/Core/StringTables.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// setupPaths reads this back from the finished pictures, so it sets the depth of the click zones
// as well as of the bars.
constexpr int kBarThickness = 14;
constexpr QSize kControlArtSize(120, 90);

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it has to be cleared before
    // painting.
    image.fill(Qt::transparent);
    return image;
}

QImage bar(QSize size, bool on) {
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? QColor(64, 111, 225) : QColor(170, 174, 182));
    // A margin of 2 on each side: the 14 × 90 picture gets a bar of 10 × 86.
    painter.drawRoundedRect(QRectF(QPointF(2, 2), QSizeF(size) - QSizeF(4, 4)), 3, 3);
    return image;
}

// The outline of an edge style across a 56 × 14 strip.
QImage glyph(const QString& style, const QColor& colour) {
    QImage image = blank(QSize(56, 14));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF line;
    if (style == QLatin1String("Wave")) {
        // Two full waves across the strip, between y = 3 and y = 11, which leaves room for the
        // pen's width.
        for (int x = 0; x <= 56; x += 2)
            line << QPointF(x, 7 + 4 * std::sin(x / 56.0 * 4 * M_PI));
    } else if (style == QLatin1String("Shark")) {
        // Nine points 7 apart, the even ones low at 12 and the odd ones high at 2: four teeth.
        for (int i = 0; i <= 8; ++i)
            line << QPointF(i * 7, i % 2 ? 2 : 12);
    } else {
        // The fixed seed gives the same tear each time, so the light and dark pictures match. The
        // heights run from 4 to 10.
        QRandomGenerator random(7);
        for (int x = 0; x <= 56; x += 3)
            line << QPointF(x, 4 + random.bounded(7));
    }
    painter.drawPolyline(line);
    return image;
}

} // namespace

// An unknown name gives a null image, which is cached like the others. The cache has no lock, so
// calls must not overlap on different threads.
QImage EdgePanelArtwork::imageNamed(const QString& name) {
    static QHash<QString, QImage> cache;
    if (const auto found = cache.constFind(name); found != cache.cend())
        return *found;
    QImage image;
    const bool on = name.endsWith(QLatin1String("_On"));
    if (name.startsWith(QLatin1String("EdgeButton_Left_")) ||
        name.startsWith(QLatin1String("EdgeButton_Right_")))
        image = bar(QSize(kBarThickness, kControlArtSize.height()), on);
    else if (name.startsWith(QLatin1String("EdgeButton_Top_")) ||
             name.startsWith(QLatin1String("EdgeButton_Bottom_")))
        image = bar(QSize(kControlArtSize.width(), kBarThickness), on);
    else if (name == QLatin1String("EdgeButton_Middle_Off")) {
        image = blank(QSize(71, 41));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(84, 88, 96));
        painter.drawRoundedRect(QRectF(0.5, 0.5, 70, 40), 4, 4);
    } else if (name.startsWith(QLatin1String("Edge_"))) {
        // "Edge_Wave_Light" gives the style and the shade of the line. A name with another number
        // of parts, style or shade leaves the image null.
        const QStringList parts = name.split(QLatin1Char('_'));
        if (parts.size() == 3 && QStringList{"Wave", "Shark", "Torn"}.contains(parts[1]) &&
            (parts[2] == QLatin1String("Light") || parts[2] == QLatin1String("Dark")))
            image = glyph(parts[1], parts[2] == QLatin1String("Light") ? QColor(240, 240, 240)
                                                                       : QColor(50, 52, 58));
    }
    cache.insert(name, image);
    return image;
}

void EdgeEffectControlSidePart::draw(QPainter& painter, qreal height) const {
    const QImage& image = m_selected ? m_selectedImage : m_image;
    if (image.isNull())
        return;
    painter.save();
    const QRectF r = m_drawRect;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Turns the y-up rectangle into widget coordinates. In a view 90 high, the bottom bar (y = −4,
    // height 18) starts at 90 + 4 − 18 = 76, and its last 4 points fall outside the view.
    painter.drawImage(QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height()), image);
    painter.restore();
}

EdgeControlView::EdgeControlView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EdgeControlView"));
    resize(sizeHint());
}

void EdgeControlView::awakeFromNib() {
    setupPaths();
}

// Replaces all parts, and with them the selection they held, so sides must be set after this call.
// It uses the current size and has to run again if that changes.
void EdgeControlView::setupPaths() {
    const qreal W = width(), H = height();
    QHash<QString, QImage> images;
    for (const char* side : {"Left", "Right", "Top", "Bottom"})
        for (const char* state : {"Off", "On"}) {
            const QString name =
                QStringLiteral("EdgeButton_%1_%2").arg(QLatin1String(side), QLatin1String(state));
            images.insert(name, EdgePanelArtwork::imageNamed(name));
        }
    const qreal lw = images.value(QStringLiteral("EdgeButton_Left_Off")).width();
    const qreal th = images.value(QStringLiteral("EdgeButton_Top_Off")).height();
    // The outlines are trapezoids that meet along the corner diagonals, so a corner is shared
    // between two sides. With bars 14 thick, (3, 10) belongs to the left side and (10, 3) to the
    // bottom one. The drawn rectangles are separate and do overlap in the corners.
    const auto part = [&](QList<QPointF> outline, QRectF drawRect, qint32 bit, const char* side) {
        auto p = std::make_shared<EdgeEffectControlSidePart>();
        QPainterPath path;
        path.addPolygon(QPolygonF(outline));
        path.closeSubpath();
        p->setHitTestingPath(path);
        p->setSidePartDrawRect(drawRect);
        p->setToggledOnValue(bit);
        p->setSidePartImage(
            images.value(QStringLiteral("EdgeButton_%1_Off").arg(QLatin1String(side))));
        p->setSidePartSelectedImage(
            images.value(QStringLiteral("EdgeButton_%1_On").arg(QLatin1String(side))));
        return p;
    };
    m_parts = {
        part({{0, 0}, {lw, th}, {lw, H - th}, {0, H}}, QRectF(-1, 0, lw, H), Left, "Left"),
        part({{W, 0}, {W, H}, {W - lw, H - th}, {W - lw, th}}, QRectF(W - lw + 1, 0, lw, H), Right,
             "Right"),
        part({{0, H}, {lw, H - th}, {W - lw, H - th}, {W, H}}, QRectF(0, H - th, W, th), Top,
             "Top"),
        part({{0, 0}, {lw, th}, {W - lw, th}, {W, 0}}, QRectF(0, -4, W, th + 4), Bottom, "Bottom"),
    };
    update();
}

quint32 EdgeControlView::ctrlEdgeEffectsSides() const {
    quint32 sides = 0;
    // Adding works like a bitwise or because each part has a bit of its own.
    for (const auto& part : m_parts)
        sides += quint32(part->getPartValue());
    return sides;
}

void EdgeControlView::setCtrlEdgeEffectsSides(quint32 sides) {
    for (const auto& part : m_parts)
        part->setIsSelected(sides & quint32(part->toggledOnValue()));
    update();
    // Sent after the parts are updated, and even when nothing changed. The value is read back from
    // the parts, so a bit that no part stands for is not passed on.
    emit ctrlEdgeEffectsSidesChanged(ctrlEdgeEffectsSides());
}

// Expects a point with y pointing up. Each part is toggled before its value is added, so the sum
// already describes the new state. A click outside all zones sends the unchanged sides again.
void EdgeControlView::clickAtPoint(const QPointF& point) {
    quint32 sum = 0;
    for (auto it = m_parts.crbegin(); it != m_parts.crend(); ++it) {
        if ((*it)->hitTestingPath().contains(point))
            (*it)->setIsSelected(!(*it)->isSelected());
        sum += quint32((*it)->getPartValue());
    }
    setCtrlEdgeEffectsSides(sum);
}

void EdgeControlView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(event);
    const QPointF p = event->position();
    // In a view 90 high, a press 5 below the top edge becomes y = 85, inside the top side's zone.
    clickAtPoint(QPointF(p.x(), height() - p.y()));
}

void EdgeControlView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRect(event->rect());
    for (const auto& part : m_parts)
        part->draw(painter, height());
}

// The translated titles are kept because popupMenuSelection recognises a menu entry by comparing
// its text with them.
EdgeEffectControlView::EdgeEffectControlView(QWidget* parent)
    : EdgeControlView(parent), m_waveTitle(localized("Wave")), m_sharkTitle(localized("Shark")),
      m_tornTitle(localized("Torn")) {
    m_centerButton = new QToolButton(this);
    m_centerButton->setObjectName(QStringLiteral("EdgeStyleButton"));
    m_centerButton->setAutoRaise(true);
    m_centerButton->setIconSize(QSize(71, 41));
    m_centerButton->setToolTip(localized("Edge Style"));
    connect(m_centerButton, &QToolButton::clicked, this,
            &EdgeEffectControlView::popupButtonSelected);
}

// The order matters: the pictures must exist before the last call, which is made only to put the
// current style's picture on the button.
void EdgeEffectControlView::awakeFromNib() {
    EdgeControlView::awakeFromNib();
    // 2 points wider than the icon all round. In a 120 × 90 view the button lands at (22, 22).
    m_centerButton->setGeometry((width() - 75) / 2, (height() - 45) / 2, 75, 45);
    setupButtonImages();
    createPopupMenu();
    ctrlEdgeEffectStyle();
}

void EdgeEffectControlView::setupButtonImages() {
    m_sharkImage = createImageForButtonImage(
        EdgePanelArtwork::imageNamed(QStringLiteral("Edge_Shark_Light")), m_sharkTitle);
    m_waveImage = createImageForButtonImage(
        EdgePanelArtwork::imageNamed(QStringLiteral("Edge_Wave_Light")), m_waveTitle);
    m_tornImage = createImageForButtonImage(
        EdgePanelArtwork::imageNamed(QStringLiteral("Edge_Torn_Light")), m_tornTitle);
}

QImage EdgeEffectControlView::createImageForButtonImage(const QImage& glyphImage,
                                                        const QString& title) {
    QImage image = blank(QSize(71, 41));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The background goes first, as the glyph and title are painted over it. The glyph takes rows
    // 6 to 19 and the title starts at 21, so they don't touch.
    painter.drawImage(QPointF(0, 0),
                      EdgePanelArtwork::imageNamed(QStringLiteral("EdgeButton_Middle_Off")));
    // (5, 41 − h − 6) in the picture's y-up coordinates is 6 points from its top.
    if (!glyphImage.isNull())
        painter.drawImage(QPointF(5, 6), glyphImage);
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(0.75, 0.75, 0.75, 1.0));
    // The strip (0, 0, 60, 20) along the picture's bottom edge.
    painter.drawText(QRectF(0, 21, 60, 20), Qt::AlignCenter, title);
    return image;
}

void EdgeEffectControlView::createPopupMenu() {
    // Assigning a new menu deletes the old one with its actions, so a second call does not double
    // the entries.
    m_menu = std::make_unique<QMenu>();
    const std::pair<QString, const char*> items[] = {{m_waveTitle, "Edge_Wave_Dark"},
                                                     {m_sharkTitle, "Edge_Shark_Dark"},
                                                     {m_tornTitle, "Edge_Torn_Dark"}};
    for (const auto& [title, imageName] : items) {
        QAction* action = m_menu->addAction(
            QIcon(QPixmap::fromImage(EdgePanelArtwork::imageNamed(QLatin1String(imageName)))),
            title);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, action] { popupMenuSelection(action); });
    }
}

void EdgeEffectControlView::popupButtonSelected() {
    if (m_menu)
        m_menu->popup(mapToGlobal(QPoint(0, height())));
}

void EdgeEffectControlView::popupMenuSelection(QAction* item) {
    if (!item)
        return;
    const QString title = item->text();
    // The numbers are EdgeEffect's Wave, Shark and Torn. The three translations have to differ:
    // with two equal titles the earlier test wins.
    if (title == m_waveTitle)
        setCtrlEdgeEffectStyle(0);
    else if (title == m_sharkTitle)
        setCtrlEdgeEffectStyle(1);
    else if (title == m_tornTitle)
        setCtrlEdgeEffectStyle(2);
}

// More than a getter: it also puts the current style's picture on the button.
quint32 EdgeEffectControlView::ctrlEdgeEffectStyle() {
    if (m_centerButton) {
        const QImage image = curEffectTypeImage();
        m_centerButton->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    }
    return m_style;
}

void EdgeEffectControlView::setCtrlEdgeEffectStyle(quint32 style) {
    // Stored before the signal, so a slot that calls ctrlEdgeEffectStyle gets the new style and
    // its icon.
    m_style = style;
    emit ctrlEdgeEffectStyleChanged(style);
}

QImage EdgeEffectControlView::curEffectTypeImage() const {
    switch (m_style) {
    case 0:
        return m_waveImage;
    case 1:
        return m_sharkImage;
    case 2:
        return m_tornImage;
    default:
        // A number without a picture gives a null image, which ctrlEdgeEffectStyle turns into an
        // empty icon.
        return {};
    }
}
