#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/StringTables.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

constexpr int kMargin = 12;
constexpr int kSpacing = 8;

} // namespace

EffectsGalleryCollectionView::EffectsGalleryCollectionView(EffectsGalleryController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("EffectsGalleryCollectionView"));
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
    propertyChanged();
}

int EffectsGalleryCollectionView::cellCount() const {
    return int(m_controller.items().size()) + (m_showsCurrent ? 1 : 0);
}

QRect EffectsGalleryCollectionView::cellRect(int index) const {
    return QRect(kMargin + (index % kColumns) * (kCellSide + kSpacing), kMargin + (index / kColumns) * (kCellSide + kSpacing),
                 kCellSide, kCellSide);
}

int EffectsGalleryCollectionView::cellAt(const QPoint& point) const {
    for (int i = 0; i < cellCount(); ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

QSize EffectsGalleryCollectionView::sizeHint() const {
    const int rows = (cellCount() + kColumns - 1) / kColumns;
    return QSize(2 * kMargin + kColumns * kCellSide + kSpacing, 2 * kMargin + rows * (kCellSide + kSpacing));
}

QImage EffectsGalleryCollectionView::thumbnail(const EffectDrawerRef& drawer) {
    if (const auto found = m_thumbnails.constFind(drawer.get()); found != m_thumbnails.cend())
        return *found;
    QImage cell(kCellSide, kCellSide, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        QPainter painter(&cell);
        drawer->drawForGalleryInRect(painter, QRectF(0, 0, kCellSide, kCellSide));
    }
    m_thumbnails.insert(drawer.get(), cell);
    return cell;
}

void EffectsGalleryCollectionView::propertyChanged() {
    const int stored = m_controller.indexOfCurrentStyle();
    m_selected = stored;
    // A style of the document's effects is built only when no stored one matches.
    m_current = stored < 0 ? m_controller.newItemForGallery() : nullptr;
    m_showsCurrent = m_current && !m_current->styleListOfEffects().isEmpty();
    m_currentThumbnail = QImage();
    if (m_showsCurrent) {
        QImage cell(kCellSide, kCellSide, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        QPainter painter(&cell);
        m_current->drawForGalleryInRect(painter, QRectF(0, 0, kCellSide, kCellSide));
        m_currentThumbnail = cell;
    }
    // Styles no longer stored let their thumbnails go.
    QHash<const EffectGalleryObjectDrawer*, QImage> kept;
    for (const EffectDrawerRef& drawer : m_controller.items())
        if (m_thumbnails.contains(drawer.get()))
            kept.insert(drawer.get(), m_thumbnails.value(drawer.get()));
    m_thumbnails = kept;
    updateGeometry();
    update();
}

int EffectsGalleryCollectionView::styleIndexOfCell(int cell) const {
    return m_showsCurrent ? cell - 1 : cell;
}

void EffectsGalleryCollectionView::clicked(int cell) {
    const QList<EffectDrawerRef>& items = m_controller.items();
    const int style = styleIndexOfCell(cell);
    if (m_showsCurrent && cell == 0)
        m_controller.addCurrentStyle();
    else if (style >= 0 && style < items.size())
        m_controller.syncPropertiesToObject(items[style]);
    propertyChanged();
}

void EffectsGalleryCollectionView::restoreDefaults() {
    m_controller.resetDefaultGalleryItems(EffectStylesDefaults::defaultItems());
    m_thumbnails.clear();
    propertyChanged();
}

QMenu* EffectsGalleryCollectionView::menuForPoint(const QPoint& point) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int style = styleIndexOfCell(cellAt(point));
    if (cellAt(point) >= 0 && style >= 0) {
        menu->addAction(localized("Delete Style"), this, [this, style] {
            m_controller.removeItem(style);
            propertyChanged();
        });
        return menu;
    }
    menu->addAction(localized("Reset Default Quick Effects"), this, [this] { restoreDefaults(); });
    return menu;
}

void EffectsGalleryCollectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    painter.fillRect(rect(), theme.mainPanelColor());
    const QList<EffectDrawerRef>& items = m_controller.items();
    for (int i = 0; i < cellCount(); ++i) {
        const QRect cell = cellRect(i);
        const int style = styleIndexOfCell(i);
        const bool current = style < 0;
        painter.fillRect(cell, theme.darkPanelColor());
        painter.drawImage(cell.topLeft(), current ? m_currentThumbnail : thumbnail(items[style]));
        if (current) {
            // A combination not kept yet: faded, with a plus to keep it.
            painter.fillRect(cell, QColor(255, 255, 255, 70));
            painter.setPen(QPen(theme.vistrelBlueColor(), 3));
            const QPoint c = cell.center();
            painter.drawLine(c - QPoint(10, 0), c + QPoint(10, 0));
            painter.drawLine(c - QPoint(0, 10), c + QPoint(0, 10));
        }
        if (!current && style == m_selected) {
            painter.setPen(QPen(theme.vistrelBlueColor(), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        }
    }
}

void EffectsGalleryCollectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        clicked(cellAt(event->position().toPoint()));
}

void EffectsGalleryCollectionView::contextMenuEvent(QContextMenuEvent* event) {
    menuForPoint(event->pos())->popup(event->globalPos());
}

bool EffectsGalleryCollectionView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int cell = cellAt(help->pos());
        const int style = styleIndexOfCell(cell);
        const QList<EffectDrawerRef>& items = m_controller.items();
        if (cell >= 0 && style >= 0 && style < items.size())
            QToolTip::showText(help->globalPos(), items[style]->tooltipForObject(), this);
        else if (cell == 0 && m_showsCurrent)
            QToolTip::showText(help->globalPos(), localized("Add to Effect Styles"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}
