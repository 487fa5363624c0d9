/*
 * Lets the user pick a shadow direction from nine overlapping cells and shows the choice with a
 * check mark. Four quadrants lie at the bottom, with the centre cell and the four edge cells above
 * them; drawing and hit testing both rely on that order. A click toggles a cell and passes its
 * shadow to setSelectedShadow, which matches cells by offset, updates the control's own shadow and
 * reports a change. Geometry is y-up, so mouse positions and painting are flipped. The control
 * shadow is applied through a graphics effect outside painting.
 */
#include "Common/VistrelCommon/Controls/ShadowPickerView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>

ShadowPickerView::ShadowPickerView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    // The order matters: the paths are computed from the widget's size, and the shadows are
    // assigned to the cells that setupPaths creates.
    setGeometry(frame);
    setFocusPolicy(Qt::NoFocus);
    m_parts.reserve(9);
    setupPaths();
    generateShadows();
    // Layouts are built in code, so the view follows the theme from the start.
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { update(); });
}

ShadowPickerView::~ShadowPickerView() = default;

void ShadowPickerView::showControlShadow() {
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    if (!m_controlShadow) {
        // The effect is switched off rather than removed, so a later shadow can use it again.
        if (effect)
            effect->setEnabled(false);
        return;
    }
    if (!effect) {
        effect = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(effect);
    }
    // The offset is y-up like the view's geometry; the effect draws y-down. Qt's blur radius
    // is the extent of the blur, about twice the deviation that a shadow's radius stands for.
    effect->setOffset(m_controlShadow->offset().x(), -m_controlShadow->offset().y());
    effect->setBlurRadius(m_controlShadow->blurRadius());
    effect->setColor(m_controlShadow->effectiveColor().toQColor());
    effect->setEnabled(true);
}

// For a view of 90 by 60, a is 30 and b is 20: the first quadrant is x 0 to 45, y 30 to 60, and
// its check mark box starts at (0, 39). The centre cell covers x 30 to 60, y 20 to 40, and the
// edge cells are that cell moved by one third.
void ShadowPickerView::setupPaths() {
    const double w = width();
    const double h = height();
    const QRectF bounds(0, 0, w, h);
    m_framePath = QPainterPath();
    const QRectF f = bounds.adjusted(1, 1, -1, -1);
    m_framePath.addRoundedRect(f, 3, 3);
    const double fRight = f.right();
    const double fTop = f.bottom(); // y-up: the larger y is the top
    const double a = w / 3;
    const double b = h / 3;
    const QRectF c(a, b, a, b);
    auto rectPath = [](const QRectF& r) {
        QPainterPath p;
        p.addRect(r);
        return p;
    };
    struct Cell {
        QRectF path;
        QPointF check;
    };
    // The order is shared with the offsets in generateShadows: four quadrants, the centre, then
    // top, left, right and bottom. Changing one list alone gives cells the wrong direction.
    const Cell cells[9] = {
        {QRectF(0, h / 2, w / 2, h / 2), QPointF(0, fTop - b)},
        {QRectF(w / 2, h / 2, w / 2, h / 2), QPointF(fRight - a, fTop - b)},
        {QRectF(0, 0, w / 2, h / 2), QPointF(0, 0)},
        {QRectF(w / 2, 0, w / 2, h / 2), QPointF(fRight - a, 0)},
        {c, QPointF(a, b)},
        {c.translated(0, b), QPointF(a, fTop - b)},
        {c.translated(-a, 0), QPointF(0, b)},
        {c.translated(a, 0), QPointF(fRight - a, b)},
        {c.translated(0, -b), QPointF(a, 0)},
    };
    // Rebuilding drops the selection flags and shadows of the old cells, so generateShadows has to
    // follow.
    m_parts.clear();
    for (const Cell& cell : cells) {
        ShadowPickerBezierPart part;
        part.path = rectPath(cell.path);
        part.enabledImageRect = QRectF(cell.check, QSizeF(a, b));
        m_parts.append(part);
    }
}

void ShadowPickerView::generateShadows() {
    const double d = m_defaultShadowOffset;
    const QPointF offsets[9] = {{-d, d}, {d, d},  {-d, -d}, {d, -d}, {0, 0},
                                {0, d},  {-d, 0}, {d, 0},   {0, -d}};
    // The centre cell, index 4, has no offset and gets blur 5 instead of 2, so its shadow spreads
    // evenly around.
    for (int i = 0; i < m_parts.size(); ++i)
        m_parts[i].shadow = shadowWithOffset(offsets[i].x(), offsets[i].y(), i == 4 ? 5 : 2);
}

Platform::Shadow ShadowPickerView::shadowWithOffset(double horizontal, double vertical,
                                                    double blurRadius) {
    // The theme's colour is read at this call and stays in the shadow that is returned.
    return Platform::Shadow(
        QPointF(horizontal, vertical), blurRadius,
        Platform::Color::fromQColor(KRKThemeManager::sharedInstance().defaultShadowColor()));
}

QVariant ShadowPickerView::selectedShadowVariant() const {
    return m_selectedShadow ? QVariant::fromValue(*m_selectedShadow) : QVariant();
}

void ShadowPickerView::setSelectedShadowVariant(const QVariant& value) {
    // The exact type is required in addition to convertibility; an invalid or different variant
    // clears the selection.
    if (value.canConvert<Platform::Shadow>() &&
        value.metaType() == QMetaType::fromType<Platform::Shadow>())
        setSelectedShadow(value.value<Platform::Shadow>());
    else
        setSelectedShadow(std::nullopt);
}

bool ShadowPickerView::compareSelectedShadowToPartShadow(const Platform::Shadow& shadow,
                                                         const ShadowPickerBezierPart& part) const {
    // The direction is what a cell stands for: blur and colour are not compared.
    return shadow.offset().x() == part.shadow.offset().x() &&
           shadow.offset().y() == part.shadow.offset().y();
}

void ShadowPickerView::selectPart(int index) {
    // An index of -1 matches no cell and so clears every check mark.
    for (int i = 0; i < m_parts.size(); ++i)
        m_parts[i].isSelected = i == index;
    update();
}

void ShadowPickerView::setSelectedShadow(const std::optional<Platform::Shadow>& shadow) {
    const bool changed = shadow != m_selectedShadow;
    // The shadow is stored even when no cell matches its offset; in that case no check mark shows
    // and the control's own shadow is dropped.
    m_selectedShadow = shadow;
    bool matched = false;
    if (shadow) {
        for (int i = int(m_parts.size()) - 1; i >= 0; --i) {
            if (compareSelectedShadowToPartShadow(*shadow, m_parts[i])) {
                selectPart(i);
                if (m_shadowControlHasShadow)
                    m_controlShadow = shadow;
                matched = true;
                break;
            }
        }
    }
    if (!matched) {
        selectPart(-1);
        m_controlShadow.reset();
    }
    showControlShadow();
    // Emitted last, so a receiver sees the cells and the effect already updated. Setting an equal
    // shadow again refreshes them without a signal.
    if (changed)
        emit selectedShadowChanged();
}

void ShadowPickerView::setControlEnabled(bool enabled) {
    const bool changed = enabled != m_controlEnabled;
    m_controlEnabled = enabled;
    update();
    if (changed)
        emit controlEnabledChanged(enabled);
}

int ShadowPickerView::partIndexAtPoint(const QPointF& point) const {
    // Later parts lie over earlier ones, so the walk goes from the last.
    for (int i = int(m_parts.size()) - 1; i >= 0; --i)
        if (m_parts[i].path.contains(point))
            return i;
    return -1;
}

void ShadowPickerView::clickAtPoint(const QPointF& point) {
    if (!m_controlEnabled)
        return;
    std::optional<Platform::Shadow> choice;
    const int hit = partIndexAtPoint(point);
    for (int i = 0; i < m_parts.size(); ++i) {
        // A click on the selected cell turns it off and leaves the choice empty, which clears the
        // selection. A point outside the cells gives a hit of -1 and also clears it.
        if (i == hit) {
            m_parts[i].isSelected = !m_parts[i].isSelected;
            if (m_parts[i].isSelected)
                choice = m_parts[i].shadow;
        } else {
            m_parts[i].isSelected = false;
        }
    }
    setSelectedShadow(choice);
    update();
}

void ShadowPickerView::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    // Widget coordinates grow downward: at height 60, a click at y 10 becomes 50 in the cells'
    // coordinates.
    clickAtPoint(QPointF(p.x(), height() - p.y()));
}

void ShadowPickerView::paintEvent(QPaintEvent*) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // y-up, like the paths.
    painter.translate(0, height());
    painter.scale(1, -1);
    painter.setClipPath(m_framePath);
    painter.translate(0.5, 0.5);
    painter.fillRect(QRectF(0, 0, width(), height()), theme.controlColor());
    // Every redraw gives the control the theme's button shadow. The effect that casts it is
    // drawing this very picture, so it takes the change once the picture is done.
    m_controlShadow = theme.defaultButtonShadow();
    // Queued, so the effect changes after this paint event has returned.
    QMetaObject::invokeMethod(this, &ShadowPickerView::showControlShadow, Qt::QueuedConnection);

    // The cells go through a layer of their own, where an unselected cell erases what the
    // quadrants under it painted, so the control colour shows through.
    const qreal ratio = devicePixelRatioF();
    // The layer is allocated in device pixels: a width of 90 at ratio 2 takes 180 pixels, while
    // drawing still uses logical units.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so it has to be cleared before cells are drawn on it.
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the layer is used as a source. The layer itself
        // is not flipped; drawing it through the flipped outer painter turns the cells the right
        // way up.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(0.5, 0.5);
        for (const ShadowPickerBezierPart& part : m_parts)
            part.drawEnabled(lp, m_controlEnabled);
    }
    // The layer already contains the half-pixel shift, so the outer one is undone to avoid
    // applying it twice.
    painter.translate(-0.5, -0.5);
    painter.drawImage(QRectF(0, 0, width(), height()), layer);
}
