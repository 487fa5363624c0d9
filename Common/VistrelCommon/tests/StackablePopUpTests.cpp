/*
 * Exercises the stackable pop-up button, its controller, the menu item wrapper and the menu helper
 * through their public calls. Controller tests build a Stack, choose entries by title as a user
 * would, then compare the visible pop-ups with the events the delegate recorded. Height and
 * selection reports go into a single list, so their relative order can be checked too. Tests that
 * inspect events clear that list after their setup steps, because those steps report as well.
 * Expected heights follow one rule: 26 points for the first pop-up and 34 more for each further
 * one.
 */
#include "Common/VistrelCommon/Controls/ActionWithGuid.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButtonController.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

// One delegate call. A Height event leaves titles empty and a Selection event leaves amount at 0,
// so kind must be read before either value means anything.
struct Event {
    enum Kind { Height, Selection } kind;
    double amount = 0;
    QStringList titles;
};

// Keeps both kinds of callback in arrival order. Titles are copied out of the actions at once, so
// a recorded event stays readable after the controller deletes or rebuilds its menu items.
class RecordingDelegate : public StackablePopUpButtonControllerDelegate {
public:
    void stackablePopUpButtonControllerDidChangeHeightByAmount(StackablePopUpButtonController*,
                                                               double amount) override {
        events.push_back({Event::Height, amount, {}});
    }
    void stackablePopUpButtonControllerSelectedItemsChanged(StackablePopUpButtonController*,
                                                            const QList<QAction*>& items) override {
        QStringList titles;
        for (QAction* item : items)
            titles << item->text();
        events.push_back({Event::Selection, 0, titles});
    }
    std::vector<Event> events;
};

// Matches the exact text and returns the first hit, or null when no item has that title. Callers
// that dereference the result rely on the title being present.
QAction* itemTitled(StackablePopUpButton* popUp, const QString& title) {
    for (QAction* item : popUp->itemArray())
        if (item->text() == title)
            return item;
    return nullptr;
}

// Builds choices whose visible title and guid can differ, which lets a test rename a choice while
// its identity stays the same.
QList<QAction*> guidItems(const QList<std::pair<QString, QString>>& titleAndGuid) {
    QList<QAction*> items;
    for (const auto& [title, guid] : titleAndGuid) {
        auto* item = new ActionWithGuid(title);
        item->setGuid(guid);
        items << item;
    }
    return items;
}

// A controller with its recording delegate, starting with one pop-up. The view is sized to 240 by
// 200 without being shown, and the 240 is the width the geometry checks expect of each pop-up.
struct Stack {
    Stack(const QStringList& titles = {QStringLiteral("None"), QStringLiteral("A"),
                                       QStringLiteral("B")})
        : delegate(std::make_shared<RecordingDelegate>()),
          controller(
              StackablePopUpButtonController::controllerWithPopUpItemTitles(titles, delegate)) {
        controller->view()->resize(240, 200);
    }
    StackablePopUpButton* popUp(int i) const { return controller->visiblePopUpButtons().at(i); }
    // The index counts the visible pop-ups from the top at the time of the call, so it shifts
    // after an add or a remove. Commands such as "add another" are chosen the same way as ordinary
    // choices.
    void choose(int popUpIndex, const QString& title) {
        StackablePopUpButton* p = popUp(popUpIndex);
        p->chooseItem(itemTitled(p, title));
    }
    // Declared before the controller because members are initialised in this order and the
    // controller's factory takes the delegate. Destruction runs in reverse, so the delegate is
    // still alive while the controller goes away.
    std::shared_ptr<RecordingDelegate> delegate;
    std::unique_ptr<StackablePopUpButtonController> controller;
};

} // namespace

// A menu item takes the guid of its source when one is set and falls back to the source's title
// otherwise, both for a plain QAction and for an ActionWithGuid that never got one.
TEST(StackablePopUpMenuItem, GuidComesFromTheSourceOrItsTitle) {
    QAction plain(QStringLiteral("Plain"));
    ActionWithGuid withGuid(QStringLiteral("Shown"));
    withGuid.setGuid(QStringLiteral("profile-7"));
    ActionWithGuid withoutGuid(QStringLiteral("Untagged"));
    struct Case {
        const QAction* source;
        QString guid;
    } cases[] = {{&plain, QStringLiteral("Plain")},
                 {&withGuid, QStringLiteral("profile-7")},
                 {&withoutGuid, QStringLiteral("Untagged")}};
    for (const Case& c : cases) {
        // The factory hands back a raw pointer, so the unique_ptr deletes the item at the end of
        // each pass.
        std::unique_ptr<StackablePopUpMenuItem> item(
            StackablePopUpMenuItem::itemWithItem(c.source));
        EXPECT_EQ(item->guid(), c.guid) << c.source->text().toStdString();
        EXPECT_EQ(item->text(), c.source->text());
        EXPECT_EQ(item->font().pointSizeF(), 12.0);
    }
    // An unset guid is reported as an empty optional, not as the title: the fallback belongs to
    // the menu item, not to ActionWithGuid.
    EXPECT_FALSE(ActionWithGuid(QStringLiteral("x")).guid().has_value());
}

TEST(StackablePopUpButton, GuidsSelectionAndSettingsButton) {
    StackablePopUpButton popUp;
    popUp.resize(200, 26);
    // Items added by title alone can be found by guid, with the title serving as the guid. A null
    // guid matches nothing, even with a separator in the menu.
    popUp.addItemsWithTitles({QStringLiteral("A"), QStringLiteral("B")}, nullptr, nullptr);
    popUp.addSeparatorItem();
    EXPECT_TRUE(popUp.containsItemWithGuid(QStringLiteral("B")));
    EXPECT_FALSE(popUp.containsItemWithGuid(QStringLiteral("Z")));
    EXPECT_FALSE(popUp.containsItemWithGuid(QString()));

    popUp.selectItemWithGuid(QStringLiteral("B"));
    EXPECT_EQ(popUp.titleOfSelectedItem(), QStringLiteral("B"));
    // Right after a selection made in code, the previously selected item is the one just selected,
    // not the one before it.
    EXPECT_EQ(popUp.previouslySelectedItem()->text(), QStringLiteral("B"));
    // An unknown title leaves the current selection alone instead of clearing it.
    popUp.selectItemWithTitle(QStringLiteral("Nope"));
    EXPECT_EQ(popUp.titleOfSelectedItem(), QStringLiteral("B"));

    // Without a gear nothing is reserved: the arrow stays at W - 25.
    popUp.setUseSettingsButton(true);
    EXPECT_EQ(popUp.cell().stateImageRectForBounds(popUp.rect()).x(), 175.0);

    // Enabling an existing gear again changes nothing: the width stays 26 rather than 30 and the
    // first block still runs. Only setActionBlock replaces the block, so second reaches 1 from the
    // later press alone.
    int first = 0, second = 0;
    popUp.enableSettingsButtonWithSize(26, [&](QAction*, QObject*) { ++first; });
    popUp.enableSettingsButtonWithSize(30, [&](QAction*, QObject*) { ++second; });
    EXPECT_EQ(popUp.settingsButton()->width(), 26);
    popUp.settingsButtonPressed(nullptr);
    EXPECT_EQ(first, 1);
    popUp.setActionBlock([&](QAction*, QObject*) { ++second; });
    popUp.settingsButtonPressed(nullptr);
    EXPECT_EQ(second, 1);

    // A 26-point gear on a pop-up of width W: the arrow is centred on W - 38.5 and the
    // separator line stands at W - 27.
    popUp.setUseSettingsButton(true);
    // With W = 200 the arrow is centred on 161.5 and the line stands at 173, one point left of the
    // gear, which fills 174 to 200.
    const QRectF bounds(0, 0, 200, 26);
    EXPECT_DOUBLE_EQ(popUp.cell().stateImageRectForBounds(bounds).center().x(), 200 - 38.5);
    EXPECT_DOUBLE_EQ(popUp.cell().separatorLineForFrame(bounds).x1(), 200 - 27.0);
    popUp.updateSettingsButtonFrame();
    EXPECT_EQ(popUp.settingsButton()->geometry(), QRect(174, 0, 26, 26));

    popUp.disableSettingsButton();
    EXPECT_EQ(popUp.settingsButton(), nullptr);
    // The flag alone reserves no space. With the gear gone, the offset stays 0 even though the
    // flag is set again.
    popUp.setUseSettingsButton(true);
    EXPECT_EQ(popUp.cell().horizontalImageOffset(), 0.0);

    // Resetting a pop-up without items must cope with having no first item to select, and leaves
    // the selection null.
    StackablePopUpButton empty;
    empty.resetSelection();
    EXPECT_EQ(empty.selectedItem(), nullptr);
}

// The untitled item is added once per menu, not once per showing: after two showings the menu
// holds it plus "First", hence 2 actions. A menu without items gets none.
TEST(PopUpRegularMenuAdditions, PullDownGetsOneUntitledFirstItem) {
    QWidget view;
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    PopUpRegularMenuAdditions::popUpMenu(&menu, &view, true);
    menu.close();
    PopUpRegularMenuAdditions::popUpMenu(&menu, &view, true);
    menu.close();
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions().first()->text().isEmpty());
    QMenu empty;
    PopUpRegularMenuAdditions::popUpMenu(&empty, &view, true);
    EXPECT_TRUE(empty.actions().isEmpty());
}

TEST(StackablePopUpButtonController, AddAndRemoveReportHeightAndSelectionInOrder) {
    Stack stack;
    stack.choose(0, QStringLiteral("A"));
    stack.delegate->events.clear();

    // The add command acts without becoming the selection: pop-up 0 keeps "A", and only a height
    // change is reported. The height goes from 26 to 60, which is 34 for a 26-point pop-up and an
    // 8-point gap.
    stack.choose(0, StackablePopUpButtonController::localized_AddAnotherOption());
    ASSERT_EQ(stack.controller->visiblePopUpButtons().size(), 2);
    ASSERT_EQ(stack.delegate->events.size(), 1u);
    EXPECT_EQ(stack.delegate->events[0].kind, Event::Height);
    EXPECT_EQ(stack.delegate->events[0].amount, 34.0);
    EXPECT_EQ(stack.controller->containerHeightConstant(), 60.0);
    EXPECT_EQ(stack.popUp(0)->titleOfSelectedItem(), QStringLiteral("A"));
    EXPECT_EQ(stack.popUp(1)->titleOfSelectedItem(), QStringLiteral("None"));
    // The initial pop-up on top, the added one below; together they fill the container.
    EXPECT_EQ(stack.popUp(0)->geometry(), QRect(0, 0, 240, 26));
    EXPECT_EQ(stack.popUp(1)->geometry(), QRect(0, 34, 240, 26));

    // A taken choice is greyed out in the others, never in the pop-up that took it; "None"
    // never is.
    EXPECT_FALSE(itemTitled(stack.popUp(1), QStringLiteral("A"))->isEnabled());
    EXPECT_TRUE(itemTitled(stack.popUp(1), QStringLiteral("B"))->isEnabled());
    EXPECT_TRUE(itemTitled(stack.popUp(0), QStringLiteral("A"))->isEnabled());
    stack.choose(1, QStringLiteral("B"));
    EXPECT_TRUE(itemTitled(stack.popUp(1), QStringLiteral("B"))->isEnabled());
    EXPECT_FALSE(itemTitled(stack.popUp(0), QStringLiteral("B"))->isEnabled());
    EXPECT_TRUE(itemTitled(stack.popUp(0), QStringLiteral("A"))->isEnabled());
    // Both pop-ups may show "None" at once, which is why it has to stay enabled everywhere.
    stack.choose(1, QStringLiteral("None"));
    stack.choose(0, QStringLiteral("None"));
    EXPECT_TRUE(itemTitled(stack.popUp(0), QStringLiteral("None"))->isEnabled());
    EXPECT_TRUE(itemTitled(stack.popUp(1), QStringLiteral("None"))->isEnabled());
    stack.delegate->events.clear();

    // Removal reports the selection first, already without the removed pop-up, and the height
    // second. A delegate that reacts to the height change has therefore seen the new selection.
    stack.choose(1, StackablePopUpButtonController::localized_Remove());
    ASSERT_EQ(stack.delegate->events.size(), 2u);
    EXPECT_EQ(stack.delegate->events[0].kind, Event::Selection);
    EXPECT_EQ(stack.delegate->events[0].titles, QStringList{QStringLiteral("None")});
    EXPECT_EQ(stack.delegate->events[1].kind, Event::Height);
    EXPECT_EQ(stack.delegate->events[1].amount, -34.0);
    EXPECT_EQ(stack.controller->visiblePopUpButtons().size(), 1);
}

TEST(StackablePopUpButtonController, RestoringAStackSkipsUnknownGuids) {
    // Three pop-ups stand 94 points high. Two known guids leave 60, a change of -34; one or none
    // leaves 26, a change of -68. An empty list still keeps one pop-up, showing "None".
    struct Case {
        QStringList guids;
        QStringList shown;
        std::vector<double> heightEvents;
    } cases[] = {
        {{QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("B")},
         {QStringLiteral("A"), QStringLiteral("B")},
         {-34.0}},
        {{}, {QStringLiteral("None")}, {-68.0}},
        {{QStringLiteral("X"), QStringLiteral("B")}, {QStringLiteral("B")}, {-68.0}},
    };
    for (const Case& c : cases) {
        Stack stack;
        // Start from three pop-ups, so the restore has something to remove.
        stack.choose(0, StackablePopUpButtonController::localized_AddAnotherOption());
        stack.choose(1, StackablePopUpButtonController::localized_AddAnotherOption());
        stack.delegate->events.clear();
        stack.controller->updatePopUpButtonsWithSelectedGuids(c.guids);
        QStringList shown;
        for (QAction* item : stack.controller->selectedMenuItems())
            shown << item->text();
        EXPECT_EQ(shown, c.shown) << c.guids.join(',').toStdString();
        // Only height events are collected. Each case expects exactly one, so a restore reports
        // its net change once instead of once per removed pop-up.
        std::vector<double> heights;
        for (const Event& e : stack.delegate->events)
            if (e.kind == Event::Height)
                heights.push_back(e.amount);
        EXPECT_EQ(heights, c.heightEvents) << c.guids.join(',').toStdString();
        EXPECT_EQ(stack.controller->containerHeightConstant(), 26.0 + 34.0 * (c.shown.size() - 1));
    }
}

TEST(StackablePopUpButtonController, NoneStacksMenuRebuildsAndGears) {
    Stack stack;
    // A lone "None" is not extra, so the pop-up stays and the last event carries an amount of 0.
    stack.controller->removeExtraNoneItems();
    ASSERT_FALSE(stack.delegate->events.empty());
    EXPECT_EQ(stack.delegate->events.back().amount, 0.0);

    stack.choose(0, StackablePopUpButtonController::localized_AddAnotherOption());
    stack.choose(1, StackablePopUpButtonController::localized_AddAnotherOption());
    // The stack now reads None, B, None. The cleanup keeps the first "None" and drops the other,
    // leaving None, B and a single event of -34.
    stack.choose(1, QStringLiteral("B"));
    stack.delegate->events.clear();
    stack.controller->removeExtraNoneItems();
    ASSERT_EQ(stack.delegate->events.size(), 1u);
    EXPECT_EQ(stack.delegate->events[0].amount, -34.0);
    ASSERT_EQ(stack.controller->visiblePopUpButtons().size(), 2);

    // Gears on every pop-up but those showing a listed choice.
    stack.controller->setSettingsButtonActionBlock([](QAction*, QObject*) {});
    stack.controller->disableSettingsForItemsWithTitles({QStringLiteral("None")});
    EXPECT_FALSE(stack.popUp(0)->useSettingsButton());
    EXPECT_TRUE(stack.popUp(1)->useSettingsButton());
    EXPECT_EQ(stack.popUp(1)->cell().horizontalImageOffset(), 26.0);
    stack.controller->setSettingsButtonActionBlock(nullptr);
    for (StackablePopUpButton* popUp : stack.controller->visiblePopUpButtons())
        EXPECT_EQ(popUp->settingsButton(), nullptr);

    // Rebuilt choices keep each selection by guid and "Remove" only where it was.
    stack.controller->setMenuItems(guidItems({{QStringLiteral("None"), QStringLiteral("None")},
                                              {QStringLiteral("Bee"), QStringLiteral("B")},
                                              {QStringLiteral("Cee"), QStringLiteral("C")}}));
    EXPECT_EQ(stack.popUp(0)->titleOfSelectedItem(), QStringLiteral("None"));
    EXPECT_EQ(stack.popUp(1)->titleOfSelectedItem(), QStringLiteral("Bee"));
    EXPECT_FALSE(
        stack.popUp(0)->containsItemWithTitle(StackablePopUpButtonController::localized_Remove()));
    EXPECT_TRUE(
        stack.popUp(1)->containsItemWithTitle(StackablePopUpButtonController::localized_Remove()));
}

// The standard pop-up lists just the items it was given, with no add or remove entry. Disabling it
// also halves its alpha, and enabling it restores full opacity.
TEST(StackablePopUpButtonController, StandardPopUpHasNoCommands) {
    auto controller = StackablePopUpButtonController::standardPopUpButtonWithItems(
        guidItems({{QStringLiteral("Built-in Microphone"), QStringLiteral("mic-1")}}));
    EXPECT_EQ(controller->initialPopUpButton()->itemTitles(),
              QStringList{QStringLiteral("Built-in Microphone")});
    controller->setEnabled(false);
    EXPECT_FALSE(controller->initialPopUpButton()->isEnabled());
    EXPECT_EQ(controller->initialPopUpButton()->alphaValue(), 0.5);
    controller->setEnabled(true);
    EXPECT_EQ(controller->initialPopUpButton()->alphaValue(), 1.0);
}
