/*
 * Keeps a list of actions, one of them selected, and shows the selected title on a button that
 * opens a menu of them. A pick in that menu goes through chooseItem, which changes the selection
 * and then triggers the action; the select methods change it without triggering. Two weak pointers
 * carry the state: the current selection, and a remembered one that selectPreviouslySelectedItem
 * goes back to after a command entry was picked. Painting is left to the cell, whose right-hand
 * offset setUseSettingsButton keeps in step with the gear button. A free function at the end opens
 * other menus at a view.
 */
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"

#include "Common/VistrelCommon/Controls/ActionWithGuid.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QToolButton>

namespace {

// Locale-aware equality, used by the title and guid lookups. removeItemWithTitle and
// disableItemsWithGuids compare with == instead, so strings that merely collate as equal match
// here but not there.
bool sameText(const QString& a, const QString& b) {
    return QString::localeAwareCompare(a, b) == 0;
}

// A plain QAction has no guid and gives nullopt; the guid searches then pass over it.
std::optional<QString> guidOf(const QAction* item) {
    if (auto* stackable = qobject_cast<const StackablePopUpMenuItem*>(item))
        return stackable->guid();
    if (auto* withGuid = qobject_cast<const ActionWithGuid*>(item))
        return withGuid->guid();
    return std::nullopt;
}

// The settings button draws only its icon: no frame and no panel, also under the pointer. One
// style shared by every button; a style sheet per button made and polished a style of its own
// for each, a good part of what building a stack cost.
class BareToolButtonStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelButtonTool || element == PE_FrameButtonTool ||
            element == PE_PanelButtonCommand)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

QStyle* bareToolButtonStyle() {
    // Lives as long as the process: buttons anywhere may still use it at exit.
    static QStyle* style = new BareToolButtonStyle;
    return style;
}

} // namespace

StackablePopUpButton* StackablePopUpButton::buttonWithFrame(const QRect& frame, QWidget* parent) {
    auto* button = new StackablePopUpButton(parent, false);
    button->setGeometry(frame);
    return button;
}

StackablePopUpButton::StackablePopUpButton(QWidget* parent, bool pullsDown)
    : QWidget(parent), m_cell(this), m_pullsDown(pullsDown) {
    commonInit();
}

StackablePopUpButton::~StackablePopUpButton() = default;

void StackablePopUpButton::commonInit() {
    setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    // Reached by the keyboard (Tab, or its caption's mnemonic), not focused by a click.
    setFocusPolicy(Qt::TabFocus);
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeChanged(); });
}

void StackablePopUpButton::themeChanged() {
    if (m_settingsButton)
        m_settingsButton->setIcon(QIcon(QPixmap::fromImage(themedGearIcon())));
    setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    update();
}

QAction* StackablePopUpButton::itemAtIndex(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

// Accepts null, which clears the selection and leaves an empty title; selectItemAtIndex relies on
// this for an index out of range.
void StackablePopUpButton::selectItem(QAction* item) {
    m_selected = item;
    update();
}

void StackablePopUpButton::selectItemAtIndex(int index) {
    selectItem(itemAtIndex(index));
}

QStringList StackablePopUpButton::itemTitles() const {
    QStringList titles;
    for (QAction* item : m_items)
        titles << item->text();
    return titles;
}

QString StackablePopUpButton::titleOfSelectedItem() const {
    return m_selected ? m_selected->text() : QString();
}

void StackablePopUpButton::addItem(QAction* item) {
    if (!item)
        return;
    // Only a parentless item is adopted. The parent is what removeItemWithTitle and removeAllItems
    // later check to decide whether the item is theirs to delete.
    if (!item->parent())
        item->setParent(this);
    m_items.append(item);
    // The platform pop-up selects its first item.
    if (!m_selected && !item->isSeparator())
        m_selected = item;
    update();
}

void StackablePopUpButton::addItemsWithTitles(const QStringList& titles, QObject* target,
                                              std::function<void(StackablePopUpMenuItem*)> action) {
    for (const QString& title : titles) {
        StackablePopUpMenuItem* item = StackablePopUpMenuItem::itemWithTitle(title);
        // The target is the connection's context, or this pop-up without one: once it is destroyed
        // the action no longer runs. The captured item is the sender itself, so it is alive when
        // the lambda is called.
        if (action)
            connect(item, &QAction::triggered, target ? target : this,
                    [item, action] { action(item); });
        addItem(item);
    }
}

void StackablePopUpButton::addSeparatorItem() {
    addItem(ActionWithGuid::separatorItem(this));
}

void StackablePopUpButton::removeItemWithTitle(const QString& title) {
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->text() == title) {
            QAction* item = m_items.takeAt(i);
            if (m_selected == item)
                m_selected = m_items.isEmpty() ? nullptr : m_items.first();
            // Deletion waits for the event loop, so an item may be removed while its own triggered
            // signal is still being handled. An item with another parent merely leaves the list.
            if (item->parent() == this)
                item->deleteLater();
            update();
            return;
        }
    }
}

void StackablePopUpButton::removeAllItems() {
    const QList<QAction*> items = std::exchange(m_items, {});
    m_selected = nullptr;
    for (QAction* item : items) {
        if (item->parent() == this) {
            // Gone at once, so the weak remembered selection reads none.
            item->setParent(nullptr);
            delete item;
        }
    }
    update();
}

void StackablePopUpButton::chooseItem(QAction* item) {
    if (!item || !m_items.contains(item) || item->isSeparator() || !item->isEnabled())
        return;
    // The selection changes before the trigger, so the item's handlers already read it. The
    // remembered selection is left alone, which lets the handler of a command entry call
    // selectPreviouslySelectedItem to undo the pick.
    m_selected = item;
    update();
    item->trigger();
}

void StackablePopUpButton::setAllItemsEnabled(bool enabled) {
    for (QAction* item : m_items)
        item->setEnabled(enabled);
}

// Only switches items off; a caller that recomputes the state calls setAllItemsEnabled(true)
// first. An item titled excludingTitle stays as it is even when its guid is listed, and so does
// one without a guid.
void StackablePopUpButton::disableItemsWithGuids(const QStringList& guids,
                                                 const QString& excludingTitle) {
    for (const QString& g : guids) {
        for (QAction* item : m_items) {
            const std::optional<QString> guid = guidOf(item);
            if (guid && *guid == g && item->text() != excludingTitle)
                item->setEnabled(false);
        }
    }
}

int StackablePopUpButton::firstIndexWhere(const std::function<bool(QAction*)>& test) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (test(m_items[i]))
            return i;
    return -1;
}

void StackablePopUpButton::selectItemWithTitle(const QString& title) {
    const int index = firstIndexWhere([&](QAction* item) { return sameText(title, item->text()); });
    if (index < 0)
        return;
    selectItemAtIndex(index);
    // A plain QAction fails the cast, so selecting one clears the remembered selection.
    m_previouslySelected = qobject_cast<StackablePopUpMenuItem*>(m_items[index]);
}

void StackablePopUpButton::selectItemWithGuid(const QString& guid) {
    const int index = firstIndexWhere([&](QAction* item) {
        const std::optional<QString> g = guidOf(item);
        return g && sameText(guid, *g);
    });
    if (index < 0)
        return;
    selectItemAtIndex(index);
    m_previouslySelected = qobject_cast<StackablePopUpMenuItem*>(m_items[index]);
}

void StackablePopUpButton::selectPreviouslySelectedItem() {
    // The weak pointer is null once the item is deleted, and the list is checked because a removed
    // item may live on until its deferred deletion or under another parent.
    if (m_previouslySelected && m_items.contains(m_previouslySelected.data()))
        selectItem(m_previouslySelected);
}

void StackablePopUpButton::resetSelection() {
    if (m_items.isEmpty())
        return;
    selectItemAtIndex(0);
    m_previouslySelected = qobject_cast<StackablePopUpMenuItem*>(m_items.first());
}

bool StackablePopUpButton::containsItemWithTitle(const QString& title) const {
    return firstIndexWhere([&](QAction* item) { return sameText(item->text(), title); }) >= 0;
}

bool StackablePopUpButton::containsItemWithGuid(const QString& guid) const {
    return firstIndexWhere([&](QAction* item) {
               const std::optional<QString> g = guidOf(item);
               return g && sameText(*g, guid);
           }) >= 0;
}

QImage StackablePopUpButton::themedGearIcon() {
    // Every settings button of every stack shows it, and drawing it is most of what making a
    // stack costs: drawn once for each text colour (main thread).
    static QHash<QRgb, QImage> drawn;
    const QColor ink = KRKThemeManager::sharedInstance().textColor();
    // operator[] inserts a null image for a colour not seen yet, and that null is what asks for
    // the drawing. The reference stays valid because this function inserts nothing more before it
    // returns.
    QImage& gear = drawn[ink.rgba()];
    if (gear.isNull())
        gear = KRKImage::imageTintedWithColor(
            KRKImage::themedImageWithName(QStringLiteral("settings.gear")), ink);
    return gear;
}

void StackablePopUpButton::enableSettingsButtonWithSize(double size, ActionBlock actionBlock) {
    // With a button already there, neither its size nor the callback changes; setActionBlock
    // replaces the callback.
    if (m_settingsButton)
        return;
    m_actionBlock = std::move(actionBlock);
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyle(bareToolButtonStyle());
    button->setGeometry(0, 0, int(size), int(size));
    button->setIcon(QIcon(QPixmap::fromImage(themedGearIcon())));
    connect(button, &QToolButton::clicked, this, [this, button] { settingsButtonPressed(button); });
    button->setVisible(m_useSettingsButton);
    m_settingsButton = button;
}

void StackablePopUpButton::updateSettingsButtonFrame() {
    if (!m_settingsButton)
        return;
    // The width serves for both sides, which keeps the button square: one of side 20 in a pop-up
    // 200 wide goes to x = 180.
    const int side = m_settingsButton->width();
    m_settingsButton->setGeometry(width() - side, 0, side, side);
}

void StackablePopUpButton::disableSettingsButton() {
    // Deleted at once, so settingsButton() reads null straight away. The cell keeps its offset
    // until the next setUseSettingsButton, which sets it to 0 when there is no button.
    if (m_settingsButton) {
        m_settingsButton->setParent(nullptr);
        delete m_settingsButton.data();
    }
    m_settingsButton = nullptr;
    m_actionBlock = nullptr;
}

void StackablePopUpButton::setActionBlock(ActionBlock actionBlock) {
    m_actionBlock = std::move(actionBlock);
}

void StackablePopUpButton::settingsButtonPressed(QObject* sender) {
    if (m_actionBlock)
        m_actionBlock(selectedItem(), sender);
}

void StackablePopUpButton::setUseSettingsButton(bool use) {
    // The flag is kept even without a button, and enableSettingsButtonWithSize reads it for the
    // new button's visibility. The cell's offset needs a call made after the button exists.
    m_useSettingsButton = use;
    if (m_settingsButton)
        m_settingsButton->setVisible(use);
    m_cell.setHorizontalImageOffset(use && m_settingsButton ? m_settingsButton->width() : 0.0);
    update();
}

void StackablePopUpButton::setAlphaValue(double alpha) {
    m_alphaValue = alpha;
    if (alpha >= 1.0) {
        // Removing the effect also deletes it, so a later value below 1 makes a new one; between
        // two such values the existing effect is reused.
        setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

void StackablePopUpButton::showMenu() {
    auto* menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    for (QAction* item : m_items) {
        if (item->isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // Proxies, so that choosing selects the entry before its own action runs.
        QAction* proxy = menu->addAction(item->icon(), item->text());
        proxy->setFont(item->font());
        proxy->setEnabled(item->isEnabled());
        // Only the selection carries a check mark.
        proxy->setCheckable(item == m_selected);
        proxy->setChecked(item == m_selected);
        // The program runs on while the menu is open, so the item may be deleted before the pick;
        // the weak pointer then turns the pick into nothing.
        QPointer<QAction> target = item;
        connect(proxy, &QAction::triggered, this, [this, target] {
            if (target)
                chooseItem(target);
        });
    }
    menu->setMinimumWidth(width());
    menu->popup(mapToGlobal(QPoint(0, height())));
}

void StackablePopUpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The body goes first because it would cover the arrow. With a width of 200 and an offset of
    // 20 the title's frame runs from 8 to 180 and drawTitle takes 25 off its right end, so the
    // text ends at 155, where the arrow area begins; that area runs to 180, the gear's left edge.
    m_cell.drawBorderAndBackgroundWithFrame(painter, bounds);
    m_cell.drawStateImageWithFrame(painter, bounds);
    m_cell.drawTitle(titleOfSelectedItem(),
                     bounds.adjusted(8, 0, -m_cell.horizontalImageOffset(), 0));
}

void StackablePopUpButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled())
        showMenu();
}

void StackablePopUpButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (isEnabled()) {
            showMenu();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void StackablePopUpButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateSettingsButtonFrame();
}

namespace PopUpRegularMenuAdditions {

void popUpMenu(QMenu* menu, QWidget* view, bool pullsDown) {
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    if (pullsDown && actions.isEmpty())
        return;
    const QRect frame = view ? QRect(QPoint(0, 0), view->size()) : QRect();
    // A menu whose first entry is already untitled gets no second one, so the same menu can be
    // opened repeatedly without collecting blanks.
    if (pullsDown && !actions.first()->text().isEmpty()) {
        auto* blank = new QAction(QString(), menu);
        menu->insertAction(actions.first(), blank);
    }
    if (!pullsDown) {
        // This unchecks the menu's own actions, and they stay unchecked after it closes, unlike in
        // showMenu, which works on proxies.
        for (QAction* action : menu->actions())
            if (action->isCheckable())
                action->setChecked(false);
    }
    // The untitled first entry of a pull-down stands for its title and is not shown.
    if (pullsDown)
        menu->actions().first()->setVisible(false);
    // QRect::bottomLeft lies one less than the height down: for a view 26 high a pull-down opens
    // at y = 25 and a regular pop-up at y = 0. Without a view the menu opens at the global point
    // (0, 0).
    const QPoint at =
        view ? view->mapToGlobal(pullsDown ? frame.bottomLeft() : frame.topLeft()) : QPoint();
    menu->popup(at);
}

} // namespace PopUpRegularMenuAdditions
