/*
 * Shows one colour as a button and lets the user change it through a pop-up of preset swatches or
 * the shared colour picker. A left press or a key leads to showPopup, whose swatches call setColor
 * and whose last button goes on to openColorPicker; colours picked there come back through
 * setColor too. setColorDirectly is where m_color changes, the repaint is scheduled and
 * colorChanged is emitted.
 */
#include "Libraries/KorvaneKit/KRKColorWell.h"

#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void paintSwatch(QPainter& painter, const QRectF& rect, const QColor& color) {
    // The colour goes on last and blends with what lies below: fully transparent leaves white with
    // the red line, half transparent tints both.
    if (color.alpha() < 255) {
        painter.fillRect(rect, Qt::white);
        painter.setPen(QPen(QColor(220, 40, 40), 1.5));
        painter.drawLine(rect.bottomLeft(), rect.topRight());
    }
    painter.fillRect(rect, color);
}

} // namespace

QPoint KRKColorWell::popupPlace(const QRect& anchor, const QSize& popup, const QRect& screen) {
    // Under the well where it fits, else above it; then moved in from the screen's sides, so
    // that a well near an edge never has swatches out of reach.
    QPoint at(anchor.left(), anchor.top() + anchor.height());
    // On a 1920 x 1080 screen at 0, 0, take a 40 x 24 well at 1850, 1040 and a 170 x 120 pop-up:
    // below would end at 1184, so it goes above at y = 920, and x is then held to 1750.
    if (at.y() + popup.height() > screen.top() + screen.height() &&
        anchor.top() - popup.height() >= screen.top())
        at.setY(anchor.top() - popup.height());
    // The inner max keeps the upper limit from falling below the lower one when the pop-up is
    // wider than the screen; std::clamp is undefined for such limits.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.left() + screen.width() - popup.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.top() + screen.height() - popup.height())));
    return at;
}

KRKColorWell::KRKColorWell(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

KRKColorWell::~KRKColorWell() = default;

void KRKColorWell::setColor(const QColor& color) {
    setColorDirectly(color);
}

void KRKColorWell::setColorDirectly(const QColor& color) {
    // Stops here for an unchanged colour, so a receiver that sets the same colour back does not
    // start a loop of signals.
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged(color);
}

void KRKColorWell::setDrawingStyle(int style) {
    m_drawingStyle = style;
    update();
}

QVector<KRKColorWell::PresetEntry> KRKColorWell::overrideColors() const {
    return QVector<PresetEntry>(12);
}

void KRKColorWell::showPopup() {
    auto* popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    popup->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(popup);
    auto* grid = new QGridLayout;
    grid->setSpacing(4);
    const QVector<PresetEntry> presets = overrideColors();
    // Six places to a row, two rows: entry 8 lands in row 1, column 2. Entries past the twelfth
    // are not shown.
    for (int i = 0; i < presets.size() && i < 12; ++i) {
        if (!presets[i]) {
            // An empty place keeps its cell in the grid.
            auto* gap = new QWidget(popup);
            gap->setFixedSize(22, 22);
            grid->addWidget(gap, i / 6, i % 6);
            continue;
        }
        const QColor c = *presets[i];
        QPixmap swatchImage(18, 18);
        swatchImage.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is copied into the icon.
            QPainter painter(&swatchImage);
            painter.setRenderHint(QPainter::Antialiasing);
            paintSwatch(painter, QRectF(0, 0, 18, 18), c);
            painter.setPen(QColor(0, 0, 0, 60));
            painter.drawRect(QRectF(0.5, 0.5, 17, 17));
        }
        auto* swatch = new QToolButton(popup);
        swatch->setFixedSize(22, 22);
        swatch->setAutoRaise(true);
        swatch->setIcon(QIcon(swatchImage));
        swatch->setIconSize(QSize(18, 18));
        swatch->setToolTip(c.alpha() == 0 ? tr("No Color") : c.name());
        connect(swatch, &QToolButton::clicked, popup, [this, popup, c] {
            setColor(c);
            popup->close();
        });
        grid->addWidget(swatch, i / 6, i % 6);
    }
    layout->addLayout(grid);
    auto* more = new QPushButton(tr("Colors..."), popup);
    connect(more, &QPushButton::clicked, popup, [this, popup] {
        popup->close();
        openColorPicker();
    });
    layout->addWidget(more);
    // Posted on destruction, which closing leads to whether by a swatch, the button or a click
    // outside. The handler captures nothing, so it needs neither the pop-up nor the well to be
    // alive.
    connect(popup, &QObject::destroyed, [] {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification));
    });
    QWidget* anchor = m_relativeView ? m_relativeView.data() : this;
    popup->adjustSize();
    popup->move(popupPlace(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), popup->size(),
                           anchor->screen()->availableGeometry()));
    popup->show();
    // Return or Space opens the colour picker from the keyboard.
    more->setFocus(Qt::PopupFocusReason);
}

void KRKColorWell::openColorPicker() {
    KRKColorPicker* picker = KRKColorPicker::sharedColorPicker(true);
    // Drops this well's earlier connection; otherwise opening the picker twice would deliver each
    // pick twice.
    disconnect(m_pickerConnection);
    m_pickerConnection = connect(picker, &KRKColorPicker::colorPicked, this,
                                 [this](const QColor& c) { setColor(c); });
    picker->showWithColor(m_color, this);
}

void KRKColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 3, 3);
    painter.fillPath(outline,
                     isEnabled() ? theme.controlColor() : theme.controlColor().darker(110));
    painter.setPen(theme.controlOutlineColor());
    painter.drawPath(outline);
    const QRectF swatch = frame.adjusted(4, 4, -4, -4);
    if (m_drawingStyle == 5) {
        painter.setPen(QPen(m_color, 3));
        // The 3 wide pen reaches 1.5 to either side of its line, hence the inset that keeps the
        // frame inside the swatch.
        painter.drawRect(swatch.adjusted(1.5, 1.5, -1.5, -1.5));
    } else {
        painter.save();
        // Holds in the ends of the diagonal line, whose thickness would spill past the corners.
        painter.setClipRect(swatch);
        paintSwatch(painter, swatch, m_color);
        painter.restore();
    }
    if (!isEnabled())
        painter.fillPath(outline, QColor(128, 128, 128, 90));
    if (hasFocus()) {
        painter.setPen(QPen(theme.vistrelBlueColor(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

void KRKColorWell::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    showPopup();
}

void KRKColorWell::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (isEnabled() && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        showPopup();
        return;
    }
    // QWidget leaves keys it has no use for free to travel on to the parent.
    QWidget::keyPressEvent(event);
}
