/*
 * Draws a list of effects as rows, switches an effect on or off when its row is clicked, and opens
 * its settings from a gear button. A click changes only the array controller's selection; the
 * observer on that selection then calls syncSelection, which passes the new state through each
 * changed item to its row. Hovering is tracked by the list, so that one row at a time shows its
 * gear for the pointer, while selected rows with settings keep theirs.
 */
#include "QuorbitEditor/Effects/EffectsCollectionView.h"

#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/DispatchQueue.h"
#include "QuorbitEditor/Effects/EffectsArrayController.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// A row.

EffectsItemView::EffectsItemView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EffectsItemView"));
    setFixedHeight(kRowHeight);
    setMouseTracking(true);
    m_gear = new QToolButton(this);
    m_gear->setObjectName(QStringLiteral("EffectPropertiesGear"));
    m_gear->setAutoRaise(true);
    m_gear->setIconSize(QSize(16, 16));
    m_gear->setFixedSize(24, 24);
    m_gear->setCursor(Qt::PointingHandCursor);
    m_gear->hide();
    connect(m_gear, &QToolButton::clicked, this, [this] {
        if (m_item)
            m_item->showProperties(m_gear);
    });
    // The gear's icon is themed, so it is fetched again on a theme change; passing the current
    // visibility keeps a gear shown by hovering.
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this, [this] {
        showPropertiesGear(m_gear->isVisible());
        update();
    });
}

void EffectsItemView::setEffectItem(EffectCollectionViewItem* item) {
    m_item = item;
    setToolTip(item && item->representedObject() ? item->representedObject()->actionableTooltip()
                                                 : QString());
    update();
}

void EffectsItemView::setSelected(bool selected) {
    // Stored first, because showPropertiesGear reads it to choose the icon and the visibility.
    // Repainting the row is left to the caller.
    m_selected = selected;
    showPropertiesGear(selected);
}

QToolButton* EffectsItemView::findPropertiesGear() const {
    return m_gear;
}

QImage EffectsItemView::selectedGear() {
    return KRKImage::themedImageWithName(QStringLiteral("editor-effectGear-dark"));
}

QImage EffectsItemView::themedGear() {
    return KRKImage::themedImageWithName(QStringLiteral("editor-effectGear"));
}

// `show` matters only for an unselected row: a selected one keeps its gear even when hovering
// ends. An effect without a settings panel gets no gear in either case. The place is computed from
// the current size at each call, so in a row 200 wide the 24-wide gear sits at x = 200 - 24 - 8 =
// 168.
void EffectsItemView::showPropertiesGear(bool show) {
    if (!m_item || !m_item->hasProperties()) {
        m_gear->hide();
        return;
    }
    m_gear->setIcon(QIcon(QPixmap::fromImage(m_selected ? selectedGear() : themedGear())));
    m_gear->move(width() - m_gear->width() - 8, (height() - m_gear->height()) / 2);
    m_gear->setVisible(m_selected || show);
}

void EffectsItemView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QColor text = theme.textColor();
    if (m_selected) {
        painter.fillRect(rect(), theme.vistrelDarkColor());
        // Inset by one pixel, so the darker fill beneath remains as a frame.
        painter.fillRect(rect().adjusted(1, 1, -1, -1), theme.vistrelBlueColor());
        text = Qt::white;
    }
    const EffectRef effect = m_item ? m_item->representedObject() : nullptr;
    if (!effect)
        return;
    QImage icon;
    // Icons come from the list, which is the row's parent; under any other parent the row draws
    // its name alone.
    if (auto* list = qobject_cast<EffectsCollectionView*>(parentWidget()))
        icon = list->iconFor(effect);
    // The name starts 18 past the icon: at x = 68 for an icon 32 wide, and at 36 when there is no
    // icon and w is 0.
    const int w = icon.width(), h = icon.height();
    if (!icon.isNull())
        painter.drawImage(QRectF(18, (height() - h) * 0.5, w, h), icon);
    QFont font = this->font();
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(QRectF(18 + 18 + w, (height() - 18) * 0.5, 136, 18),
                     Qt::AlignLeft | Qt::AlignVCenter, effect->humanReadableName());
}

void EffectsItemView::mousePressEvent(QMouseEvent* event) {
    // While the row's settings are open, a click on it must not switch the effect off.
    if (m_item && m_item->propertiesPopover()) {
        event->accept();
        return;
    }
    // An ignored press travels on to the parent widget, and the list's own mousePressEvent does
    // the switching.
    event->ignore();
}

void EffectsItemView::enterEvent(QEnterEvent* event) {
    if (auto* list = qobject_cast<EffectsCollectionView*>(parentWidget()))
        list->updateHoverItem(this);
    QWidget::enterEvent(event);
}

// A row's controller.

EffectCollectionViewItem::EffectCollectionViewItem(QWidget* listView)
    : QObject(listView), m_view(new EffectsItemView(listView)) {}

// The popover's close callback captures this item, so the popover is closed while the item's
// members still exist.
EffectCollectionViewItem::~EffectCollectionViewItem() {
    if (m_popover)
        m_popover->close();
}

void EffectCollectionViewItem::setRepresentedObject(const EffectRef& effect) {
    // The effect is stored before the view is told, because setEffectItem reads it back for the
    // tooltip.
    m_effect = effect;
    m_view->setEffectItem(this);
}

void EffectCollectionViewItem::setSelected(bool selected) {
    m_selected = selected;
    m_view->setSelected(selected);
    m_view->update();
}

bool EffectCollectionViewItem::hasProperties() const {
    return EffectPanels::hasPanel(m_effect);
}

void EffectCollectionViewItem::showProperties(QWidget* sender) {
    if (!m_view->isSelected())
        setSelected(true);
    if (!hasProperties()) {
        if (m_popover)
            m_popover->close();
        return;
    }
    // A popover still open from an earlier click is closed first, so an item shows one at a time.
    if (m_popover)
        m_popover->close();
    EffectSettingsBaseViewController* panel = EffectPanels::propertiesViewController(m_effect);
    panel->setEffectPreviewHidden(true);
    m_panel = panel;
    m_popover = KRKPopover::popoverForViewController(panel);
    m_popover->setObjectName(QStringLiteral("EffectPropertiesPopover"));
    // The callback compares the popover it belongs to with the current one. If an old popover
    // reports its closing after a new one has been stored, the new one's pointers are left alone.
    const QPointer<KRKPopover> shown = m_popover;
    m_popover->setDidClose([this, shown] {
        if (m_popover == shown)
            popoverDidClose();
    });
    // Without a sender the popover is anchored to the whole row.
    m_popover->showRelativeToRect(sender ? sender->rect() : m_view->rect(),
                                  sender ? sender : m_view, KRKPopover::Edge::MinY);
    panel->focusFirstControl();
}

void EffectCollectionViewItem::popoverDidClose() {
    // Once this is null, presses on the row reach the list again and can switch the effect.
    m_popover = nullptr;
    m_panel = nullptr;
}

// The list.

EffectsCollectionView::EffectsCollectionView(EffectsArrayController& arrayController,
                                             IconProvider icons, QWidget* parent)
    : QWidget(parent), m_arrayController(arrayController), m_icons(std::move(icons)) {
    setObjectName(QStringLiteral("EffectsCollectionView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    // Rows are created in arranged order, so m_items[i] stands for selection index i;
    // syncSelection depends on that match.
    for (const Platform::ObjectRef& object : arrayController.arrangedObjects()) {
        auto* item = new EffectCollectionViewItem(this);
        item->setRepresentedObject(effectFromObject(object));
        layout->addWidget(item->view());
        m_items.append(item);
    }
    // The stretch takes up spare height and keeps the rows packed at the top.
    layout->addStretch(1);
    m_selectionObservation =
        arrayController.observe(QStringLiteral("selectionIndexes"), Platform::KeyValueObservingNew,
                                [this](const Platform::KeyValueChange&) { syncSelection(); });
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            qOverload<>(&QWidget::update));
    // Picks up whatever was selected before the observer was registered.
    syncSelection();
}

EffectsCollectionView::~EffectsCollectionView() = default;

EffectCollectionViewItem* EffectsCollectionView::itemForEffect(const EffectRef& effect) const {
    for (EffectCollectionViewItem* item : m_items)
        if (item->representedObject() == effect)
            return item;
    return nullptr;
}

EffectsItemView* EffectsCollectionView::subViewForPoint(const QPoint& point) const {
    QWidget* hit = childAt(point);
    if (auto* row = qobject_cast<EffectsItemView*>(hit))
        return row;
    // The point may hit a child of a row, such as its gear, so the parent is tried as well. A
    // point in the margins gives null.
    if (hit)
        if (auto* row = qobject_cast<EffectsItemView*>(hit->parentWidget()))
            return row;
    return nullptr;
}

void EffectsCollectionView::updateHoverItem(EffectsItemView* row) {
    if (!row || row == m_hover)
        return;
    m_hover = row;
    // Every row is told, which also hides the gear of the row the pointer came from.
    for (EffectCollectionViewItem* item : m_items)
        item->view()->showPropertiesGear(item->view() == row);
}

void EffectsCollectionView::leaveEvent(QEvent* event) {
    if (m_hover)
        m_hover->showPropertiesGear(false);
    // Cleared so that entering the same row again is not taken for no change by updateHoverItem.
    m_hover = nullptr;
    QWidget::leaveEvent(event);
}

void EffectsCollectionView::syncSelection() {
    const QList<int> selected = m_arrayController.selectionIndexes();
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isSelected() != selected.contains(i))
            m_items[i]->setSelected(selected.contains(i));
}

void EffectsCollectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    EffectsItemView* row = nullptr;
    // Climbs from the deepest child under the pointer to its row, stopping at the list itself; a
    // press between or below rows changes nothing.
    for (QWidget* w = childAt(event->position().toPoint()); w && w != this; w = w->parentWidget())
        if ((row = qobject_cast<EffectsItemView*>(w)))
            break;
    if (!row || !row->effectItem())
        return;
    const QList<Platform::ObjectRef> content = m_arrayController.arrangedObjects();
    // The index is looked up by the effect object; -1 means the controller no longer holds it, and
    // the press is dropped.
    const int index = int(content.indexOf(row->effectItem()->representedObject()));
    if (index < 0)
        return;
    QList<int> selection = m_arrayController.selectionIndexes();
    // Toggles one index and keeps the others: with 0 and 2 selected, a click on row 1 gives 0, 1,
    // 2 and a click on row 2 gives 0.
    if (selection.contains(index))
        selection.removeAll(index);
    else
        selection.append(index);
    std::sort(selection.begin(), selection.end());
    // A row switched on or off must not make the list jump.
    QScrollArea* scroll = nullptr;
    // Finds the nearest enclosing scroll area; a list placed outside one skips the scroll
    // handling.
    for (QWidget* w = parentWidget(); w && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QScrollArea*>(w);
    // Applies or removes the effect before returning, and the rows follow through the selection
    // observer.
    m_arrayController.setSelectionIndexes(selection);
    if (scroll) {
        const int position = scroll->verticalScrollBar()->value();
        // The position is set again from the main queue after this handler, when the scroll area
        // may already be gone, hence the guarded pointer.
        const QPointer<QScrollArea> kept = scroll;
        Platform::DispatchQueue::main()->async([kept, position] {
            if (kept)
                kept->verticalScrollBar()->setValue(position);
        });
    }
}

void EffectsCollectionView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Unselected rows paint no background, so this fill shows through behind them.
    painter.fillRect(rect(), KRKThemeManager::sharedInstance().mainPanelColor());
}
