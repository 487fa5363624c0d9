#include "Libraries/KorvaneKit/KRKColorWell.h"

#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void paintSwatch(QPainter& painter, const QRectF& rect, const QColor& color) {
    if (color.alpha() < 255) {
        painter.fillRect(rect, Qt::white);
        painter.setPen(QPen(QColor(220, 40, 40), 1.5));
        painter.drawLine(rect.bottomLeft(), rect.topRight());
    }
    painter.fillRect(rect, color);
}

} // namespace

KRKColorWell::KRKColorWell(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
}

KRKColorWell::~KRKColorWell() = default;

void KRKColorWell::setColor(const QColor& color) {
    setColorDirectly(color);
}

void KRKColorWell::setColorDirectly(const QColor& color) {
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
    for (int i = 0; i < presets.size() && i < 12; ++i) {
        auto* swatch = new QToolButton(popup);
        swatch->setFixedSize(22, 22);
        if (presets[i]) {
            const QColor c = *presets[i];
            swatch->setStyleSheet(QStringLiteral("background:%1;border:1px solid #888;")
                                      .arg(c.name(QColor::HexArgb)));
            connect(swatch, &QToolButton::clicked, popup, [this, popup, c] {
                setColor(c);
                popup->close();
            });
        } else {
            swatch->setEnabled(false);
        }
        grid->addWidget(swatch, i / 6, i % 6);
    }
    layout->addLayout(grid);
    auto* more = new QPushButton(tr("Colors..."), popup);
    connect(more, &QPushButton::clicked, popup, [this, popup] {
        popup->close();
        openColorPicker();
    });
    layout->addWidget(more);
    connect(popup, &QObject::destroyed, [] {
        Platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification));
    });
    QWidget* anchor = m_relativeView ? m_relativeView.data() : this;
    popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    popup->show();
}

void KRKColorWell::openColorPicker() {
    KRKColorPicker* picker = KRKColorPicker::sharedColorPicker(true);
    disconnect(m_pickerConnection);
    m_pickerConnection =
        connect(picker, &KRKColorPicker::colorPicked, this, [this](const QColor& c) { setColor(c); });
    picker->showWithColor(m_color);
}

void KRKColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 3, 3);
    painter.fillPath(outline, isEnabled() ? theme.controlColor() : theme.controlColor().darker(110));
    painter.setPen(theme.controlOutlineColor());
    painter.drawPath(outline);
    const QRectF swatch = frame.adjusted(4, 4, -4, -4);
    if (m_drawingStyle == 5) {
        painter.setPen(QPen(m_color, 3));
        painter.drawRect(swatch.adjusted(1.5, 1.5, -1.5, -1.5));
    } else {
        painter.save();
        painter.setClipRect(swatch);
        paintSwatch(painter, swatch, m_color);
        painter.restore();
    }
    if (!isEnabled())
        painter.fillPath(outline, QColor(128, 128, 128, 90));
}

void KRKColorWell::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return;
    showPopup();
}
