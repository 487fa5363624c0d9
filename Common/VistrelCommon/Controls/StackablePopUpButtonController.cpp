/*
 * Stacks several pop-ups that offer the same choices and reports their selections and the stack's
 * height to a delegate held weakly. The pop-ups get their own copies of the choices plus, where
 * wanted, command entries that add or remove a pop-up. Picking a choice leads to itemSelected;
 * picking a command adds or removes a pop-up and then goes through changeHeightBy. m_visible holds
 * the pop-ups from top to bottom; the layout, the enabled states and the reported selection are
 * worked out from it, so it has to be up to date before these are recomputed.
 */
#include "Common/VistrelCommon/Controls/StackablePopUpButtonController.h"

#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Platform/Core/StringTables.h"

#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const QString kTable = QStringLiteral("VistrelCommon");
}

// The command entries are also found again by their titles, in setMenuItems and removeEntryOf, so
// they have to be created and looked up through these functions.
QString StackablePopUpButtonController::localized_AddAnotherOption() {
    return Platform::tr(kTable, QStringLiteral("Add another option"));
}

QString StackablePopUpButtonController::localized_Remove() {
    return Platform::tr(kTable, QStringLiteral("Remove"));
}

QString StackablePopUpButtonController::localized_None() {
    return Platform::tr(kTable, QStringLiteral("None"));
}

StackablePopUpButtonController::StackablePopUpButtonController(std::weak_ptr<Delegate> delegate)
    : m_delegate(std::move(delegate)) {
    // The view: a container one pop-up high, whose height the controller changes.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("StackablePopUpButtonController"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_containerView = new QWidget(m_view);
    m_containerView->setFixedHeight(int(m_containerHeight));
    layout->addWidget(m_containerView);
    layout->addStretch();
    m_view->resize(200, int(m_containerHeight));
    m_view->installEventFilter(this);
    m_containerView->installEventFilter(this);
}

StackablePopUpButtonController::StackablePopUpButtonController(const QStringList& titles,
                                                               std::weak_ptr<Delegate> delegate)
    : StackablePopUpButtonController(std::move(delegate)) {
    m_menuItemTitles = titles;
    setupInitialPopUpButtonWithTitles(titles);
}

StackablePopUpButtonController::StackablePopUpButtonController(const QList<QAction*>& items,
                                                               std::weak_ptr<Delegate> delegate,
                                                               bool addAnother)
    : StackablePopUpButtonController(std::move(delegate)) {
    // No pop-up exists yet, so this only adopts and stores the items; the initial pop-up is filled
    // with copies of them below.
    setMenuItems(items);
    for (QAction* item : items)
        m_menuItemTitles << item->text();
    setupInitialPopUpButtonWithItems(items, addAnother);
}

StackablePopUpButtonController::~StackablePopUpButtonController() {
    if (m_view) {
        // The filters go first, so that events sent while the view is deleted no longer reach this
        // object. A view that has been given a parent is left to that parent.
        m_view->removeEventFilter(this);
        if (m_containerView)
            m_containerView->removeEventFilter(this);
        if (!m_view->parent())
            delete m_view.data();
    }
}

std::unique_ptr<StackablePopUpButtonController>
StackablePopUpButtonController::controllerWithPopUpItemTitles(const QStringList& titles,
                                                              std::weak_ptr<Delegate> delegate) {
    return std::make_unique<StackablePopUpButtonController>(titles, std::move(delegate));
}

std::unique_ptr<StackablePopUpButtonController>
StackablePopUpButtonController::controllerWithPopUpItems(const QList<QAction*>& items,
                                                         std::weak_ptr<Delegate> delegate) {
    return std::make_unique<StackablePopUpButtonController>(items, std::move(delegate), true);
}

std::unique_ptr<StackablePopUpButtonController>
StackablePopUpButtonController::standardPopUpButtonWithItems(const QList<QAction*>& items,
                                                             std::weak_ptr<Delegate> delegate) {
    return std::make_unique<StackablePopUpButtonController>(items, std::move(delegate), false);
}

bool StackablePopUpButtonController::eventFilter(QObject* watched, QEvent* event) {
    // The frames set here are those of the container's children, not of the two watched widgets,
    // so the layout does not trigger itself. The base class returns false, and the event goes on
    // to its widget.
    if ((watched == m_view || watched == m_containerView) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        updatePopUpButtonFrames();
    return QObject::eventFilter(watched, event);
}

void StackablePopUpButtonController::appendChoice(StackablePopUpButton* popUp,
                                                  StackablePopUpMenuItem* item) {
    // Choices are connected to itemSelected and command entries are not, so picking a command
    // leaves the remembered selection alone.
    connect(item, &QAction::triggered, this, [this, item] { itemSelected(item); });
    item->setParentPopUpButton(popUp);
    popUp->addItem(item);
}

void StackablePopUpButtonController::generateNewItemsForPopUpButton(StackablePopUpButton* popUp) {
    // Stored items take precedence over titles. Each pop-up gets fresh copies because enabled
    // state and parent pop-up differ from one pop-up to the next.
    if (!m_menuItems.isEmpty()) {
        for (QAction* source : m_menuItems)
            appendChoice(popUp, StackablePopUpMenuItem::itemWithItem(source));
    } else {
        for (const QString& title : m_menuItemTitles)
            appendChoice(popUp, StackablePopUpMenuItem::itemWithTitle(title));
    }
}

void StackablePopUpButtonController::appendAddAnotherPopUpButtonItemToButton(
    StackablePopUpButton* popUp) {
    StackablePopUpMenuItem* entry =
        StackablePopUpMenuItem::itemWithTitle(localized_AddAnotherOption());
    connect(entry, &QAction::triggered, this,
            [this, entry] { addAnotherPopUpButtonAndResize(entry); });
    entry->setParentPopUpButton(popUp);
    popUp->addItem(entry);
}

void StackablePopUpButtonController::appendRemovePopUpButtonItemToButton(
    StackablePopUpButton* popUp) {
    StackablePopUpMenuItem* entry = StackablePopUpMenuItem::itemWithTitle(localized_Remove());
    connect(entry, &QAction::triggered, this, [this, entry] { removePopUpButtonAndResize(entry); });
    entry->setParentPopUpButton(popUp);
    popUp->addItem(entry);
}

// The initial pop-up has no entry for removing it, and with addAnother false none for adding
// others, which leaves the user a single pop-up.
void StackablePopUpButtonController::setupInitialPopUpButtonWithItems(const QList<QAction*>& items,
                                                                      bool addAnother) {
    m_initial = new StackablePopUpButton(m_containerView);
    m_initial->setGeometry(0, 0, 100, int(kPopUpHeight));
    for (QAction* source : items)
        appendChoice(m_initial, StackablePopUpMenuItem::itemWithItem(source));
    if (addAnother) {
        m_initial->addSeparatorItem();
        appendAddAnotherPopUpButtonItemToButton(m_initial);
    }
    showInitialPopUpButton();
}

void StackablePopUpButtonController::showInitialPopUpButton() {
    // Adding the choices has already selected the first one; remembering it gives the first "Add
    // another option" something to go back to.
    m_initial->setPreviouslySelectedItem(
        qobject_cast<StackablePopUpMenuItem*>(m_initial->selectedItem()));
    m_visible.append(m_initial);
    m_initial->show();
    updatePopUpButtonFrames();
}

void StackablePopUpButtonController::setupInitialPopUpButtonWithTitles(const QStringList& titles) {
    m_initial = new StackablePopUpButton(m_containerView);
    m_initial->setGeometry(0, 0, 100, int(kPopUpHeight));
    for (const QString& title : titles)
        appendChoice(m_initial, StackablePopUpMenuItem::itemWithTitle(title));
    m_initial->addSeparatorItem();
    appendAddAnotherPopUpButtonItemToButton(m_initial);
    showInitialPopUpButton();
}

QList<QAction*> StackablePopUpButtonController::selectedMenuItems() const {
    QList<QAction*> selected;
    // In order from top to bottom. The items are the pop-ups' own copies, not those passed to
    // setMenuItems, so a caller has to match them by guid or title rather than by pointer.
    for (StackablePopUpButton* popUp : m_visible)
        if (QAction* item = popUp->selectedItem())
            selected << item;
    return selected;
}

void StackablePopUpButtonController::setMenuItems(const QList<QAction*>& items) {
    for (QAction* item : items)
        if (!item->parent())
            item->setParent(this);
    m_menuItems = items;
    for (StackablePopUpButton* popUp : m_visible) {
        // What has to survive the rebuild is read before removeAllItems deletes the items: which
        // commands the pop-up had, and the guid of its selection.
        const bool hadAddAnother = popUp->itemTitles().contains(localized_AddAnotherOption());
        const bool hadRemove = popUp->itemTitles().contains(localized_Remove());
        std::optional<QString> selectedGuid;
        if (auto* selected = qobject_cast<StackablePopUpMenuItem*>(popUp->selectedItem()))
            selectedGuid = selected->guid();
        popUp->removeAllItems();
        generateNewItemsForPopUpButton(popUp);
        if (hadAddAnother) {
            popUp->addSeparatorItem();
            appendAddAnotherPopUpButtonItemToButton(popUp);
            if (hadRemove)
                appendRemovePopUpButtonItemToButton(popUp);
        } else if (hadRemove) {
            popUp->addSeparatorItem();
            appendRemovePopUpButtonItemToButton(popUp);
        }
        // If the new items lack this guid, the selection stays on the first item, which addItem
        // chose.
        if (selectedGuid)
            popUp->selectItemWithGuid(*selectedGuid);
    }
}

StackablePopUpButton* StackablePopUpButtonController::insertNewPopUpButton() {
    const QSize size =
        m_visible.isEmpty() ? QSize(100, int(kPopUpHeight)) : m_visible.last()->size();
    auto* popUp = new StackablePopUpButton(m_containerView);
    popUp->setGeometry(QRect(QPoint(0, 0), size));
    if (m_settingsAction) {
        popUp->setActionBlock(m_settingsAction);
        popUp->enableSettingsButtonWithSize(kSettingsButtonSize, m_settingsAction);
    }
    generateNewItemsForPopUpButton(popUp);
    popUp->addSeparatorItem();
    appendAddAnotherPopUpButtonItemToButton(popUp);
    appendRemovePopUpButtonItemToButton(popUp);
    popUp->setPreviouslySelectedItem(qobject_cast<StackablePopUpMenuItem*>(popUp->selectedItem()));
    popUp->setEnabled(m_enabled || !m_initial || m_initial->isEnabled());
    popUp->show();
    return popUp;
}

StackablePopUpButton*
StackablePopUpButtonController::addAnotherPopUpButton(StackablePopUpMenuItem* entry) {
    // Picking the command made it its pop-up's selection; this puts the last real choice back.
    // Without an entry the step is skipped.
    if (entry && entry->parentPopUpButton())
        entry->parentPopUpButton()->selectPreviouslySelectedItem();
    StackablePopUpButton* popUp = insertNewPopUpButton();
    // Entered first, because the update below walks m_visible and has to count the new pop-up's
    // selection as taken.
    m_visible.append(popUp);
    updateEnabledStateOfVisiblePopUpButtonItems();
    return popUp;
}

// The height changes before the frames, which are measured up from the container's bottom, and the
// delegate is told last, when the stack is laid out. An amount of 0 is reported too.
void StackablePopUpButtonController::changeHeightBy(double amount) {
    m_containerHeight += amount;
    if (m_containerView)
        m_containerView->setFixedHeight(int(m_containerHeight));
    updatePopUpButtonFrames();
    if (auto d = delegate())
        d->stackablePopUpButtonControllerDidChangeHeightByAmount(this, amount);
}

void StackablePopUpButtonController::addAnotherPopUpButtonAndResize(StackablePopUpMenuItem* entry) {
    StackablePopUpButton* popUp = addAnotherPopUpButton(entry);
    changeHeightBy(popUp->height() + kPopUpGap);
}

StackablePopUpButton*
StackablePopUpButtonController::removePopUpButton(StackablePopUpMenuItem* entry, bool isNoneItem) {
    StackablePopUpButton* popUp = entry ? entry->parentPopUpButton() : nullptr;
    // The initial pop-up is never removed, and a second request for the same pop-up ends here
    // because it has left m_visible.
    if (!popUp || popUp == m_initial || !m_visible.contains(popUp))
        return nullptr;
    popUp->disableSettingsButton();
    popUp->hide();
    // Out of the list before the update, so that its guid becomes available to the others and the
    // delegate no longer sees its selection.
    m_visible.removeAll(popUp);
    updateEnabledStateOfVisiblePopUpButtonItems();
    if (!isNoneItem) {
        if (auto d = delegate())
            d->stackablePopUpButtonControllerSelectedItemsChanged(this, selectedMenuItems());
    }
    // The entry that asked for the removal is still running: the pop-up goes afterwards.
    popUp->deleteLater();
    return popUp;
}

StackablePopUpButton*
StackablePopUpButtonController::removePopUpButtonAndResize(StackablePopUpMenuItem* entry,
                                                           bool isNoneItem) {
    StackablePopUpButton* popUp = removePopUpButton(entry, isNoneItem);
    // The pop-up is hidden but stays alive until control returns to the event loop, so its height
    // can still be read.
    if (popUp)
        changeHeightBy(-(popUp->height() + kPopUpGap));
    return popUp;
}

void StackablePopUpButtonController::removePopUpButtonAndResize(StackablePopUpMenuItem* entry) {
    removePopUpButtonAndResize(entry, false);
}

namespace {
StackablePopUpMenuItem* removeEntryOf(StackablePopUpButton* popUp, const QString& removeTitle) {
    for (QAction* item : popUp->itemArray())
        if (item->text() == removeTitle)
            return qobject_cast<StackablePopUpMenuItem*>(item);
    return nullptr;
}
} // namespace

// Returns the height change, 0 or negative, without applying it, so that the caller can merge it
// with others into one changeHeightBy.
double StackablePopUpButtonController::removeAdditionalPopUpButtons() {
    double change = 0;
    // A copy, since removePopUpButton changes m_visible during the loop. The initial pop-up has no
    // Remove entry and is passed over.
    const QList<StackablePopUpButton*> popUps = m_visible;
    for (StackablePopUpButton* popUp : popUps) {
        if (StackablePopUpMenuItem* entry = removeEntryOf(popUp, localized_Remove())) {
            if (removePopUpButton(entry, false))
                change -= popUp->height() + kPopUpGap;
        }
    }
    return change;
}

void StackablePopUpButtonController::updatePopUpButtonsWithSelectedGuids(const QStringList& guids) {
    double change = removeAdditionalPopUpButtons();
    for (int i = 0; i < guids.size(); ++i) {
        // For guids a and b, the first pass selects a in the initial pop-up and adds a second one,
        // which is then m_visible.last() and receives b. A guid not on offer is skipped without
        // adding: if a is unknown, b goes to the initial pop-up.
        StackablePopUpButton* target = i == 0 ? m_initial.data() : m_visible.last();
        if (!target || !target->containsItemWithGuid(guids[i]))
            continue;
        target->selectItemWithGuid(guids[i]);
        target->setUseSettingsButton(popupButtonShouldShowSettings(target));
        if (i < guids.size() - 1) {
            // The last entry only serves to reach its pop-up; the guid was just selected and
            // remembered, so going back to the previous selection changes nothing.
            auto* entry = qobject_cast<StackablePopUpMenuItem*>(target->lastItem());
            StackablePopUpButton* added = addAnotherPopUpButton(entry);
            change += added->height() + kPopUpGap;
        }
    }
    changeHeightBy(change);
}

void StackablePopUpButtonController::updatePopUpButtonsWithSelectedTitles(
    const QStringList& titles) {
    // Titles are looked up as guids, so an item is found only if its guid equals the title given.
    updatePopUpButtonsWithSelectedGuids(titles);
}

// Works out the enabled flags anew, which lets choices freed by a removal come back. With None, A,
// B and C on offer and two pop-ups on A and B, the first ends with None, A and C enabled: A and B
// are taken, but a pop-up's own selection is switched on again.
void StackablePopUpButtonController::updateEnabledStateOfVisiblePopUpButtonItems() {
    QStringList taken;
    for (StackablePopUpButton* popUp : m_visible)
        if (auto* selected = qobject_cast<StackablePopUpMenuItem*>(popUp->selectedItem()))
            taken << selected->guid();
    for (StackablePopUpButton* popUp : m_visible) {
        popUp->setAllItemsEnabled(true);
        popUp->disableItemsWithGuids(taken, localized_None());
        if (QAction* selected = popUp->selectedItem())
            selected->setEnabled(true);
    }
}

void StackablePopUpButtonController::removeExtraNoneItems() {
    double change = 0;
    const QList<StackablePopUpButton*> popUps = m_visible;
    for (StackablePopUpButton* popUp : popUps) {
        if (popUp->titleOfSelectedItem() != localized_None())
            continue;
        // An initial pop-up showing None stays, as it has no Remove entry. The true below keeps
        // the delegate from being told of each removal; it hears only of the height.
        if (StackablePopUpMenuItem* entry = removeEntryOf(popUp, localized_Remove())) {
            if (removePopUpButton(entry, true))
                change -= popUp->height() + kPopUpGap;
        }
    }
    changeHeightBy(change);
}

void StackablePopUpButtonController::disableSettingsForItemsWithTitles(const QStringList& titles) {
    m_menuItemsWithoutSettingsButton = titles;
    updatePopUpButtonFrames();
}

void StackablePopUpButtonController::setSettingsButtonActionBlock(ActionBlock actionBlock) {
    m_settingsAction = std::move(actionBlock);
    for (StackablePopUpButton* popUp : m_visible) {
        // Needed besides the call below, which returns at once for a pop-up that already has its
        // button.
        popUp->setActionBlock(m_settingsAction);
        if (m_settingsAction)
            popUp->enableSettingsButtonWithSize(kSettingsButtonSize, m_settingsAction);
        else
            popUp->disableSettingsButton();
    }
    updatePopUpButtonFrames();
}

void StackablePopUpButtonController::setSettingsTooltip(const QString& tooltip) {
    for (StackablePopUpButton* popUp : m_visible)
        if (QToolButton* button = popUp->settingsButton())
            button->setToolTip(tooltip);
}

void StackablePopUpButtonController::setEnabled(bool enabled) {
    m_enabled = enabled;
    for (StackablePopUpButton* popUp : m_visible) {
        popUp->setEnabled(enabled);
        popUp->setAlphaValue(enabled ? 1.0 : 0.5);
    }
}

// Changes the pop-ups on show; the stored items and titles, from which later pop-ups are built,
// stay as they are.
void StackablePopUpButtonController::addItemWithTitle(const QString& title) {
    for (StackablePopUpButton* popUp : m_visible) {
        StackablePopUpMenuItem* item = StackablePopUpMenuItem::itemWithTitle(title);
        connect(item, &QAction::triggered, this, [this, item] { itemSelected(item); });
        popUp->addItem(item);
    }
}

void StackablePopUpButtonController::removeItemWithTitle(const QString& title) {
    for (StackablePopUpButton* popUp : m_visible)
        popUp->removeItemWithTitle(title);
}

void StackablePopUpButtonController::removeAllItems() {
    for (StackablePopUpButton* popUp : m_visible)
        popUp->removeAllItems();
}

void StackablePopUpButtonController::resetSelection() {
    for (StackablePopUpButton* popUp : m_visible)
        popUp->resetSelection();
}

void StackablePopUpButtonController::itemSelected(StackablePopUpMenuItem* item) {
    // chooseItem has already set the selection. The delegate comes last, so it finds the enabled
    // states and the gear buttons settled.
    if (item && item->parentPopUpButton())
        item->parentPopUpButton()->setPreviouslySelectedItem(item);
    updateEnabledStateOfVisiblePopUpButtonItems();
    updatePopUpButtonFrames();
    if (auto d = delegate())
        d->stackablePopUpButtonControllerSelectedItemsChanged(this, selectedMenuItems());
}

bool StackablePopUpButtonController::popupButtonShouldShowSettings(
    StackablePopUpButton* popUp) const {
    if (m_menuItemsWithoutSettingsButton.contains(popUp->titleOfSelectedItem()))
        return false;
    return static_cast<bool>(m_settingsAction);
}

void StackablePopUpButtonController::updatePopUpButtonFrames() {
    if (!m_view)
        return;
    // Laid out from the bottom up (the last pop-up at the bottom, the initial one on top);
    // the container's y grows downwards, so each frame is flipped once here.
    const int width = m_view->width();
    double y = 0;
    for (int i = int(m_visible.size()) - 1; i >= 0; --i) {
        StackablePopUpButton* popUp = m_visible[i];
        // With container height C, pop-up height H and pitch P, two pop-ups get their tops at C -
        // H for the last and C - P - H for the initial one. The latter stays put only while
        // changeHeightBy adds P for each new pop-up, so kPopUpPitch has to equal the pop-up height
        // plus kPopUpGap.
        const double top = m_containerHeight - y - kPopUpHeight;
        popUp->setGeometry(0, int(top), width, int(kPopUpHeight));
        y += kPopUpPitch;
        popUp->setUseSettingsButton(popupButtonShouldShowSettings(popUp));
        popUp->updateSettingsButtonFrame();
    }
}
