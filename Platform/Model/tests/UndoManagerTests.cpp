/*
 * Tests the undo manager: grouping by event and by hand, undo and redo, titles, limits,
 * notifications and the merging of steps. Two small documents turn observed changes of shapes into
 * undo steps; the other tests register steps directly on local values. Redo depends on one loop
 * throughout: undoing sets the old value by the same route as a normal change, and what that
 * registers during the undo becomes the redo step. Tests that open and close groups themselves
 * first turn grouping by event off, since otherwise the manager adds a group of its own around
 * theirs.
 */
#include "Platform/Core/EventHooks.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"
#include "Platform/Model/tests/TestShape.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QEvent>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Runs `body` as the application runs an input event: the hooks around it.
template <typename F> void inEvent(F&& body) {
    QEvent event(QEvent::MouseMove);
    // The result is handed back to endEvent, so the end is matched with what this begin did.
    const bool began = EventHooks::instance().beginEvent(event);
    body();
    EventHooks::instance().endEvent(event, began);
}

// What a document does with the objects it watches: every observed change becomes an undo
// step that sets the old value back, and that step's own change becomes the redo step.
class FakeDocument {
public:
    explicit FakeDocument(NotificationCenter* center = nullptr) : undoManager(center) {}
    // The callbacks hold a pointer to this document, and the shapes may outlive it, so the
    // registrations have to go first. The watched list owns the shapes, so they still exist here.
    ~FakeDocument() {
        for (const auto& shape : watched)
            stopObserving(*shape);
    }

    void startObserving(const std::shared_ptr<TestShape>& shape) {
        watched.push_back(shape);
        // Bounds is left out because it follows points: putting the points back restores it.
        for (const char* key : {"points", "rotation", "child"})
            shape->addObserver(this, QString::fromLatin1(key),
                               KeyValueObservingOld | KeyValueObservingPrior,
                               [this](const KeyValueChange& change) { observed(change); });
    }
    void stopObserving(TestShape& shape) {
        for (const char* key : {"points", "rotation", "child"})
            shape.safeRemoveObserver(this, QString::fromLatin1(key));
    }

    void observed(const KeyValueChange& change) {
        ++changesSeen;
        // Prior notices are counted but make no step; otherwise each change would be registered
        // twice.
        if (change.isPrior)
            return;
        // The notice holds a plain pointer, while the step may run much later, so the step takes
        // shared ownership of the object. Key path and old value are copied for the same reason.
        ObjectRef object = change.object->shared_from_this();
        const QString keyPath = change.keyPath;
        const QVariant old = change.oldValue;
        undoManager.registerUndo(this, [this, object, keyPath, old] {
            undoingSeen = undoManager.isUndoing() || undoManager.isRedoing();
            // Setting by key path is observed again, so this function runs once more during the
            // undo and registers the opposite step. A plain setter here would leave nothing to
            // redo.
            object->setValueForKeyPath(old, keyPath);
        });
    }

    UndoManager undoManager;
    std::vector<std::shared_ptr<TestShape>> watched;
    int changesSeen = 0;
    bool undoingSeen = false;
};

using Points = QList<QPointF>;

// Sets `value` as an undoable action does: its undo step registers the redo step.
void setUndoably(UndoManager& undo, int& value, int to) {
    // The old number is copied into the step, while the variable is held by reference and must
    // outlive the steps. Going from 0 to 5 registers a step that sets 0, and running that step
    // registers one that sets 5.
    const int old = value;
    value = to;
    undo.registerUndo(&value, [&undo, &value, old] { setUndoably(undo, value, old); });
}

} // namespace

TEST(UndoManager, MovedPointsUndoneAndRedoneThroughObservedOldValues) {
    FakeDocument document;
    auto shape = std::make_shared<TestShape>();
    shape->setPoints({QPointF(0, 0), QPointF(10, 10)});
    document.startObserving(shape);

    // Each event gets one group, so the three events' worth of steps below end up as two undos:
    // one change here, three changes in the next event.
    inEvent([&] { shape->moveBy(QPointF(5, 0)); });
    inEvent([&] {
        shape->moveBy(QPointF(0, 5)); // one drag event, two observed changes
        shape->moveBy(QPointF(0, 5));
        shape->setValue(90, QStringLiteral("rotation"));
    });
    EXPECT_EQ(document.undoManager.groupingLevel(), 0);
    ASSERT_EQ(document.undoManager.undoCount(), 2);
    // The first point goes from (0, 0) by (5, 0) and then twice by (0, 5), which ends at (5, 10).
    const Points moved{QPointF(5, 10), QPointF(15, 20)};
    EXPECT_EQ(shape->points(), moved);

    document.undoManager.undo();
    EXPECT_TRUE(document.undoingSeen);
    // One undo reverts the whole second event, newest step first: the rotation, then the points to
    // (5, 5), then to (5, 0).
    EXPECT_EQ(shape->points(), (Points{QPointF(5, 0), QPointF(15, 10)}));
    EXPECT_EQ(shape->rotation(), 0.0);
    EXPECT_EQ(document.undoManager.redoCount(), 1);
    document.undoManager.undo();
    EXPECT_EQ(shape->points(), (Points{QPointF(0, 0), QPointF(10, 10)}));
    EXPECT_FALSE(document.undoManager.canUndo());

    document.undoManager.redo();
    document.undoManager.redo();
    EXPECT_EQ(shape->points(), moved);
    EXPECT_EQ(shape->rotation(), 90.0);
    EXPECT_FALSE(document.undoManager.canRedo());
    // Redoing registers undo steps in turn, so both undos are available again and the last one can
    // be run once more.
    EXPECT_EQ(document.undoManager.undoCount(), 2);
    document.undoManager.undo();
    EXPECT_EQ(shape->rotation(), 0.0);
}

TEST(UndoManager, NullOldValueIsRestoredAsNone) {
    FakeDocument document;
    auto shape = std::make_shared<TestShape>();
    document.startObserving(shape);
    inEvent([&] {
        // The shape had no child, so the old value in the notice is an invalid variant, and
        // setting that back must clear the child.
        shape->setValue(toVariant(std::make_shared<TestShape>()), QStringLiteral("child"));
    });
    ASSERT_NE(shape->child(), nullptr);
    document.undoManager.undo();
    EXPECT_EQ(shape->child(), nullptr);
    // After the undo nothing else in the test holds the child, so the redo step's value has to
    // keep it alive.
    document.undoManager.redo();
    EXPECT_NE(shape->child(), nullptr);
}

TEST(UndoManager, NestedGroupIsUndoneAsOneStep) {
    UndoManager undo;
    // Without this the first group opened below would sit inside an event group, and the level
    // would be 3 and not 2.
    undo.setGroupsByEvent(false);
    QStringList ran;
    undo.beginUndoGrouping();
    undo.registerUndo(&ran, [&] { ran << "outer 1"; });
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 2);
    undo.registerUndo(&ran, [&] { ran << "inner 1"; });
    undo.registerUndo(&ran, [&] { ran << "inner 2"; });
    undo.endUndoGrouping();
    undo.registerUndo(&ran, [&] { ran << "outer 2"; });
    // The name is given while the outer group is open and becomes the name of the whole step.
    undo.setActionName(QStringLiteral("Align"));
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Align"));
    undo.undo();
    // The order is the strict reverse of registration, and the inner group is undone in its place
    // between the two outer steps.
    EXPECT_EQ(ran, (QStringList{"outer 2", "inner 2", "inner 1", "outer 1"}));
    EXPECT_EQ(undo.undoCount(), 0);
}

TEST(UndoManager, GroupLeftOpenAtTheEndOfAnEventIsClosed) {
    TestSupport::LogCapture logs;
    UndoManager undo;
    int value = 0;
    inEvent([&] {
        undo.beginUndoGrouping(); // the event's own group comes first
        EXPECT_EQ(undo.groupingLevel(), 2);
        undo.registerUndo(&value, [&] { value = 1; });
    });
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoCount(), 1);
    // Just the group opened by hand is counted in the message; closing the event's own group is
    // the normal course.
    EXPECT_TRUE(logs.contains(
        QStringLiteral("1 undo group(s) left open at the end of an event were closed")));
    undo.undo();
    EXPECT_EQ(value, 1);

    // Outside an event a registration is grouped until the main queue's next turn.
    undo.registerUndo(&value, [&] { value = 2; });
    // Joins the group that the registration above opened, so the two make one undo.
    undo.registerUndo(&value, [&] { value = 3; });
    EXPECT_EQ(undo.groupingLevel(), 1);
    // The group closes when the main queue gets its turn, so the test has to let the event loop
    // run.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return undo.groupingLevel() == 0; }));
    EXPECT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_EQ(value, 2); // both ran, last registered first
}

TEST(UndoManager, UndoClosesTheEventsOwnGroupFirst) {
    UndoManager undo;
    int value = 0;
    inEvent([&] {
        setUndoably(undo, value, 5);
        undo.setActionName(QStringLiteral("Typing"));
        // The step can be undone although its group is still open, because that group belongs to
        // the event.
        EXPECT_TRUE(undo.canUndo());
        EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo Typing"));
        // The manager closes the event's group by itself and then undoes it. A group opened by the
        // caller makes undo refuse instead, as the misuse test shows.
        undo.undo();
    });
    EXPECT_EQ(value, 0);
    EXPECT_EQ(undo.redoCount(), 1);
    // The action name passes from the undone group to its redo.
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo Typing"));
}

TEST(UndoManager, NewActionClearsRedo) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    int value = 0;
    // Two groups take the value from 0 to 1 and then to 2, so one undo leaves 1 and something to
    // redo.
    for (int i = 1; i <= 2; ++i) {
        undo.beginUndoGrouping();
        setUndoably(undo, value, i);
        undo.endUndoGrouping();
    }
    undo.undo();
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(undo.canRedo());
    undo.beginUndoGrouping();
    setUndoably(undo, value, 100);
    EXPECT_FALSE(undo.canRedo()); // cleared by the registration
    undo.endUndoGrouping();
    // One group left from the loop plus the new one; the undone group is gone for good.
    EXPECT_EQ(undo.undoCount(), 2);
}

TEST(UndoManager, MisuseIsLoggedAndChangesNothing) {
    TestSupport::LogCapture logs;
    UndoManager undo;
    undo.setGroupsByEvent(false);
    // Closing without an open group must not take the level below zero.
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);
    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 1);
    int value = 0;
    undo.registerUndo(&value, [&] { value = 1; });
    undo.undo(); // a caller's group is open
    EXPECT_EQ(value, 0);
    undo.endUndoGrouping();
    // Grouping by event is off, so no group is opened on demand and the step is dropped.
    undo.registerUndo(&value, [&] { value = 2; }); // no group, not grouping by event
    EXPECT_EQ(undo.undoCount(), 1);
    // The whole log is compared, so each misuse gives exactly one message and the correct calls
    // give none.
    EXPECT_EQ(logs.messages(),
              (QStringList{"endUndoGrouping called with no open undo group",
                           "undo called with an open undo group; ignored",
                           "registerUndo called with no open undo group; ignored"}));
}

TEST(UndoManager, DisableCountsAndEnableDoesNotGoBelowZero) {
    TestSupport::LogCapture logs;
    UndoManager undo;
    undo.setGroupsByEvent(false);
    // Disabling counts, so two calls need two enables before steps are accepted again.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.beginUndoGrouping();
    undo.registerUndo(&undo, [] {});
    undo.endUndoGrouping();
    // The registration was ignored, and a group that closes empty adds no undo.
    EXPECT_EQ(undo.undoCount(), 0);
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration(); // unmatched: logged, still enabled
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    // A single disable takes effect at once, which shows that the unmatched enable left no credit
    // behind.
    undo.disableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    EXPECT_EQ(logs.messages(),
              QStringList{"enableUndoRegistration called while registration is enabled"});
}

TEST(UndoManager, LevelsTargetsAndNames) {
    UndoManager undo;
    undo.setGroupsByEvent(false);
    int a = 0, b = 0;
    auto step = [&](const QString& name, bool withB) {
        undo.beginUndoGrouping();
        // Each step raises a by 1, and b too when asked, with the variable's address as the
        // target. That is what allows the steps of one variable to be removed alone below.
        setUndoably(undo, a, a + 1);
        if (withB)
            setUndoably(undo, b, b + 1);
        undo.endUndoGrouping();
        undo.setActionName(name); // names the group just closed
    };
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo"));
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo"));
    step(QStringLiteral("New Graphic"), false);
    step(QStringLiteral("Move"), true);
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo Move"));

    // After the two steps a is 2 and b is 1. The "Move" group loses its step for a but stays
    // because of its step for b, so the undo brings b back to 0 and leaves a at 2.
    undo.removeAllActionsWithTarget(&a);
    EXPECT_EQ(undo.undoCount(), 1); // "New Graphic" held only actions of a
    undo.undo();
    EXPECT_EQ(a, 2); // its actions are gone
    EXPECT_EQ(b, 0);
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo Move"));
    EXPECT_EQ(undo.redoMenuTitleForUndoActionName(QString()), QStringLiteral("Redo"));

    undo.removeAllActions();
    // With room for two undos, closing the third group drops the oldest, "1".
    undo.setLevelsOfUndo(2);
    for (const char* name : {"1", "2", "3"})
        step(QString::fromLatin1(name), false);
    EXPECT_EQ(undo.undoCount(), 2);
    undo.undo();
    undo.undo();
    EXPECT_FALSE(undo.canUndo());
    // Undoing "3" and then "2" leaves "2" as the next redo.
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("2"));
}

TEST(UndoManager, PostsItsNotifications) {
    NotificationCenter center;
    UndoManager undo(&center);
    undo.setGroupsByEvent(false);
    QStringList names;
    auto token = center.addObserver(QString(), &undo, [&](const Notification& n) {
        // The common start of the names is cut off to keep the expected list short.
        names << n.name.mid(QStringLiteral("NSUndoManager").size());
    });
    // The function registers itself whenever it runs, so undoing it gives a redo and redoing it
    // gives an undo. It captures its own variable by reference, which must therefore stay in scope
    // while steps can run.
    std::function<void()> flip = [&] { undo.registerUndo(&undo, flip); };
    undo.beginUndoGrouping();
    flip();
    undo.endUndoGrouping();
    undo.undo();
    undo.redo();
    // Four notices come from the group made by hand, then five each from undo and redo. The steps
    // registered during an undo or redo are grouped as well, with a checkpoint and both close
    // notices but no open notice, all between the will and did notices of the operation.
    EXPECT_EQ(names, (QStringList{"DidOpenUndoGroupNotification", "CheckpointNotification",
                                  "WillCloseUndoGroupNotification", "DidCloseUndoGroupNotification",
                                  "WillUndoChangeNotification", "CheckpointNotification",
                                  "WillCloseUndoGroupNotification", "DidCloseUndoGroupNotification",
                                  "DidUndoChangeNotification", "WillRedoChangeNotification",
                                  "CheckpointNotification", "WillCloseUndoGroupNotification",
                                  "DidCloseUndoGroupNotification", "DidRedoChangeNotification"}));
}

namespace {

// The document above with named steps: each observed change becomes a value step whose
// setter counts the values it puts back.
class StepDocument {
public:
    // The tests open their groups by hand, so merging can be checked against exact group borders.
    StepDocument() { undoManager.setGroupsByEvent(false); }
    // The same duty as in the first document: the callbacks hold this pointer, so they must be
    // gone before it is.
    ~StepDocument() {
        for (const auto& shape : watched)
            for (const char* key : {"points", "rotation"})
                shape->safeRemoveObserver(this, QString::fromLatin1(key));
    }
    void startObserving(const std::shared_ptr<TestShape>& shape) {
        watched.push_back(shape);
        for (const char* key : {"points", "rotation"})
            shape->addObserver(this, QString::fromLatin1(key),
                               KeyValueObservingOld | KeyValueObservingPrior,
                               [this](const KeyValueChange& change) { observed(change); });
    }
    void observed(const KeyValueChange& change) {
        if (change.isPrior)
            return;
        // The step is given the object as a shared owner, the key path, the old value, and the
        // function that puts a value back. Knowing object and key is what lets successive changes
        // be recognised as belonging together.
        undoManager.registerStep(
            this,
            std::make_unique<ChangeValueStep>(
                change.object->shared_from_this(), change.keyPath, change.oldValue,
                [this](const ObjectRef& object, const QString& keyPath, const QVariant& value) {
                    // The count tells merged from unmerged: three changes kept as one step put
                    // back one value, as three steps they put back three.
                    ++valuesPutBack;
                    // Goes through observation again, so the redo step is registered while the
                    // undo runs.
                    object->setValueForKeyPath(value, keyPath);
                }));
    }

    UndoManager undoManager;
    std::vector<std::shared_ptr<TestShape>> watched;
    int valuesPutBack = 0;
};

} // namespace

// Changes of one key of one object that follow each other in a group (a drag, a slider) are
// one step holding the first value; a group of their own, another key between them or
// another object keeps them apart. Each case undoes its last group, redoes it and undoes it
// again, so a merged step must also have left the right redo.
TEST(UndoSteps, ValueChangesMergeOnlyBackToBackInOneGroup) {
    struct Change {
        int shape; // 0 or 1
        const char* key;
        double value;
    };
    struct Case {
        const char* name;
        QList<QList<Change>> groups;
        int valuesPutBackByOneUndo;
        // Shape 0's points' x and rotation, and shape 1's x, after the undo.
        double x0, rotation0, x1;
    };
    // Three changes of x in a row keep the first old value, so one undo puts back one value, 0. In
    // two groups just the second is undone, and x returns to 1. With something else between them,
    // the changes stay three steps. In the last row each object's pair merges, so two values are
    // put back.
    const QList<Case> cases = {
        {"one key thrice in one group", {{{0, "x", 1}, {0, "x", 2}, {0, "x", 3}}}, 1, 0, 0, 0},
        {"one key in two groups", {{{0, "x", 1}}, {{0, "x", 2}}}, 1, 1, 0, 0},
        {"another key between", {{{0, "x", 1}, {0, "rotation", 45}, {0, "x", 2}}}, 3, 0, 0, 0},
        {"another object between", {{{0, "x", 1}, {1, "x", 5}, {0, "x", 2}}}, 3, 0, 0, 0},
        {"two objects, one after the other",
         {{{0, "x", 1}, {0, "x", 2}, {1, "x", 5}, {1, "x", 6}}},
         2,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepDocument document;
        const std::shared_ptr<TestShape> shapes[] = {std::make_shared<TestShape>(),
                                                     std::make_shared<TestShape>()};
        for (const auto& shape : shapes) {
            // Done before observing starts, so the starting point at x 0 is not itself an undo
            // step.
            shape->setPoints({QPointF(0, 0)});
            document.startObserving(shape);
        }
        const auto state = [&] {
            return std::tuple(shapes[0]->points().first().x(), shapes[0]->rotation(),
                              shapes[1]->points().first().x());
        };
        for (const auto& group : c.groups) {
            document.undoManager.beginUndoGrouping();
            for (const Change& change : group) {
                // In the table "x" is shorthand and not a key of the shape; it stands for a list
                // of one point with that x.
                if (QLatin1String(change.key) == QLatin1String("x"))
                    shapes[change.shape]->setValue(
                        QVariant::fromValue(Points{QPointF(change.value, 0)}),
                        QStringLiteral("points"));
                else
                    shapes[change.shape]->setValue(change.value, QString::fromLatin1(change.key));
            }
            document.undoManager.endUndoGrouping();
        }
        EXPECT_EQ(document.undoManager.undoCount(), c.groups.size()) << "one Undo per group";
        // Kept to compare with the state after the redo, which must bring back the last value of a
        // merged step and not its first.
        const auto changed = state();

        document.undoManager.undo();
        // Checked right after the first undo, because the redo and the second undo use the same
        // counting function.
        EXPECT_EQ(document.valuesPutBack, c.valuesPutBackByOneUndo);
        EXPECT_EQ(state(), std::tuple(c.x0, c.rotation0, c.x1));
        document.undoManager.redo();
        EXPECT_EQ(state(), changed);
        // This undo runs the steps registered by the redo, so a merged step must survive the full
        // round.
        document.undoManager.undo();
        EXPECT_EQ(state(), std::tuple(c.x0, c.rotation0, c.x1));
    }
}

// A step that takes in the one after it (a drag's moves adding up) is asked only about a
// step of the same target registered right after it, and only while both are collected in
// the same group.
TEST(UndoSteps, OnlyAStepOfTheSameTargetRightBeforeIsAskedToTakeInTheNext) {
    struct Sum : UndoStep {
        explicit Sum(int* total, int amount) : total(total), amount(amount) {}
        void undo() override { *total -= amount; }
        // Taking in the later step changes this one: an amount of 1 followed by 2 becomes 3, and
        // one undo subtracts both. The totals are not compared here, as the manager asks about
        // steps of the same target and each target goes with one total.
        bool absorbs(const UndoStep& later) override {
            // The later step comes as the general type, so its kind is checked before its amount
            // is read; another kind stays a step of its own.
            const auto* next = dynamic_cast<const Sum*>(&later);
            if (!next)
                return false;
            amount += next->amount;
            return true;
        }
        int* total;
        int amount;
    };
    UndoManager undo;
    undo.setGroupsByEvent(false);
    int total = 0, other = 0;
    const auto add = [&](const void* target, int* value, int amount) {
        *value += amount;
        // The value is already changed when the step is registered; the step just knows how to
        // take the amount away.
        undo.registerStep(target, std::make_unique<Sum>(value, amount));
    };
    undo.beginUndoGrouping();
    add(&total, &total, 1);
    add(&total, &total, 2);
    add(&other, &other, 10); // another target: kept apart
    // The step for the other target lies between, so 4 is not added to the earlier 3 although the
    // target is the same.
    add(&total, &total, 4);
    undo.endUndoGrouping();
    undo.beginUndoGrouping();
    // This is the first step of a new group, so it stays apart from the 4 that ended the previous
    // one.
    add(&total, &total, 8);
    undo.endUndoGrouping();
    ASSERT_EQ(undo.undoCount(), 2);
    undo.undo();
    // The total was 1 + 2 + 4 + 8 = 15, and this undo takes away 8.
    EXPECT_EQ(total, 7) << "the second group's step alone";
    undo.undo();
    // The first group holds the amounts 3, 10 and 4; undoing all of them brings both totals back
    // to zero.
    EXPECT_EQ(total, 0);
    EXPECT_EQ(other, 0);
}
