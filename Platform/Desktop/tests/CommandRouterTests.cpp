/*
 * Checks that a command router picks one handler for an action, reports that action's state and
 * carries it out, and that menu items made by the router take on the same state. The handlers read
 * their state from variables owned by the test, so a test can flip a flag between calls and see
 * whether the router asks again. The first test questions the router directly. The others watch a
 * QAction change when its menu is about to show, on refresh(), or on a key pressed in a watched
 * window.
 */
#include "Platform/Desktop/CommandRouter.h"

#include "TestSupport/QtPrinters.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using Platform::CommandRouter;

namespace {

// A handler that responds to `actions`, records what it performs and answers `enabled`.
CommandRouter::Handler handler(const QString& name, const QStringList& actions, bool* enabled,
                               QStringList* performed) {
    // The name and action list are copied into the closures, but `enabled` and `performed` stay
    // raw pointers, so the variables behind them must live as long as the router may call the
    // handler.
    return {name, [actions](const QString& action) { return actions.contains(action); },
            [name, performed](const QString& action) { performed->append(name + " " + action); },
            [enabled](const QString&) {
                // The flag is read on each call, not when the handler is built, so a test can
                // switch it without registering the handler again.
                return CommandRouter::State{*enabled, false, {}};
            }};
}

} // namespace

TEST(CommandRouter, TheFirstHandlerThatRespondsTakesTheAction) {
    CommandRouter router;
    bool viewEnabled = true;
    bool windowEnabled = true;
    QStringList performed;
    // Handlers are asked in the order they were added. Both respond to "zoomIn:", so swapping
    // these two calls would make "window" the target.
    router.addHandler(handler("view", {"zoomIn:"}, &viewEnabled, &performed));
    router.addHandler(
        handler("window", {"zoomIn:", "revertDocumentToSaved:"}, &windowEnabled, &performed));
    struct Row {
        QString action;
        bool viewOn;
        QString target;
        bool enabled;
        bool performs;
    };
    // "revertDocumentToSaved:" is not in the view's list, so it falls through to the window.
    // "paste:" is in neither list, which gives an empty target, a disabled state and a false
    // return from perform().
    const QList<Row> rows = {
        {"zoomIn:", true, "view", true, true},
        // A disabled first responder is not passed over: the action is disabled.
        {"zoomIn:", false, "view", false, false},
        {"revertDocumentToSaved:", true, "window", true, true},
        {"paste:", true, "", false, false},
    };
    for (const Row& row : rows) {
        viewEnabled = row.viewOn;
        // The list is shared by the rows, so it is emptied to let the comparison below see this
        // row's entry alone.
        performed.clear();
        EXPECT_EQ(router.target(row.action), row.target) << row.action.toStdString();
        EXPECT_EQ(router.validate(row.action).enabled, row.enabled) << row.action.toStdString();
        EXPECT_EQ(router.perform(row.action), row.performs) << row.action.toStdString();
        EXPECT_EQ(performed,
                  row.performs ? QStringList{row.target + " " + row.action} : QStringList())
            << row.action.toStdString();
    }
    EXPECT_EQ(router.handlerNames(), QStringList({"view", "window"}));
}

TEST(CommandRouter, MenuItemsAreValidatedWhenTheMenuIsAboutToShow) {
    CommandRouter router;
    bool enabled = false;
    bool checked = false;
    QString title;
    router.addHandler({"window",
                       [](const QString&) { return true; },
                       {},
                       [&](const QString&) {
                           // Captured by reference, so the three variables can be changed later.
                           // The perform function is left empty because the item is never
                           // triggered in this test.
                           return CommandRouter::State{enabled, checked, title};
                       }});
    QMenu menu;
    router.attach(&menu);
    QAction* item = router.makeAction("toggleSidebar:", "Show Sidebar", QKeySequence(), &menu);
    menu.addAction(item);
    EXPECT_FALSE(item->isEnabled());
    enabled = true;
    checked = true;
    title = "Hide Sidebar";
    EXPECT_FALSE(item->isEnabled()) << "nothing changes before the menu shows";
    emit menu.aboutToShow();
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->text(), "Hide Sidebar");
    title.clear();
    enabled = false;
    // Refreshes without a menu signal. The text has to go back from "Hide Sidebar" to "Show
    // Sidebar", so the title given to makeAction must survive being overridden.
    router.refresh();
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->text(), "Show Sidebar") << "an empty title keeps the item's own";
}

// A key validates its item as it is pressed: the item's state may be stale since its menu last
// showed, yet the key acts on what is true now, and a disabled item's key goes to the focused
// widget. Keys of another window leave the items alone.
TEST(CommandRouter, AKeyPressedInTheWindowValidatesItsItemsFirst) {
    CommandRouter router;
    bool enabled = false;
    QStringList performed;
    router.addHandler(handler("window", {"orderFrontFontPanel:"}, &enabled, &performed));
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QAction* fonts =
        router.makeAction("orderFrontFontPanel:", "Show Fonts", QKeySequence("Ctrl+T"), &window);
    // Being the action's parent does not make its shortcut work; the action must also be added to
    // a widget of the window.
    window.addAction(fonts);
    router.validateKeysPressedIn(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_FALSE(fonts->isEnabled());

    enabled = true; // a text got selected; no menu has shown since
    // The key goes to the line edit, a child of the watched window, while the item is still
    // disabled. Qt does not trigger a disabled action, so an entry in `performed` means the item
    // was validated before the shortcut was matched.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(performed, QStringList{"window orderFrontFontPanel:"});

    enabled = false;
    performed.clear();
    // The reverse case: the last key left the item enabled, so without a new validation this key
    // would still perform the action.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(performed.isEmpty());
    EXPECT_FALSE(fonts->isEnabled());

    QWidget other;
    QLineEdit* elsewhere = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    elsewhere->setFocus();
    enabled = true;
    // The flag is true while the item is still disabled, so a validation set off by this key would
    // show up as an enabled item.
    QTest::keyClick(elsewhere, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(fonts->isEnabled()) << "a key of another window";
}
