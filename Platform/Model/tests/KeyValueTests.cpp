/*
 * Exercises reading and setting by key and key path, the notices observers get for each option,
 * removal of observers, and change counting, all on the shape from TestShape.h. A typical case
 * builds a fresh shape with makeShape, registers a callback that appends describe's line for each
 * notice, makes changes, and compares the collected lines, so both their content and their order
 * are checked. Changes made through setValue, setValueForKeyPath, moveBy and changeValueForKey are
 * reported, while the plain setters are silent and serve to prepare state. The callbacks capture
 * local lists and counters by reference, so those locals are declared before the tokens and
 * outlive them.
 */
#include "Platform/Core/EveryKeyObservation.h"
#include "Platform/Core/KeyChangeCount.h"
#include "Platform/Core/KeySetObservation.h"
#include "Platform/Model/tests/TestShape.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using Platform::Error;
using Platform::KeyValueChange;
using Platform::ObserverToken;
using namespace Platform;

namespace {

// The expected values below lean on this state: rotation 15 is the old value in the observed
// lines, and the two points give bounds of 10 by 20 at the origin. The plain setters run before
// anybody observes, so preparing a shape produces no notice.
std::shared_ptr<TestShape> makeShape() {
    auto shape = std::make_shared<TestShape>();
    shape->setPoints({QPointF(0, 0), QPointF(10, 20)});
    shape->setRotation(15);
    shape->setName(QStringLiteral("first"));
    return shape;
}

// "prior:old" and "new:old" lines, the way an observer sees a change.
QString describe(const KeyValueChange& change) {
    // An invalid variant prints as "-", whether the value was not asked for or there was none. So
    // "after rotation -->30" is an old value of "-", the arrow, and a new value of 30.
    auto text = [](const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("-"); };
    // The four strings go in with one arg call, so a percent sign inside a value is not taken for
    // a place marker.
    return QStringLiteral("%1 %2 %3->%4")
        .arg(change.isPrior ? QStringLiteral("prior") : QStringLiteral("after"), change.keyPath,
             text(change.oldValue), text(change.newValue));
}

} // namespace

TEST(KeyValueCoding, ReadsAndSetsKeysConvertingNumbers) {
    auto shape = makeShape();
    EXPECT_EQ(shape->valueForKey(QStringLiteral("rotation")).toDouble(), 15.0);
    EXPECT_EQ(shape->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("first"));
    EXPECT_TRUE(shape->setValue(30, QStringLiteral("rotation"))); // an int for a double
    EXPECT_EQ(shape->rotation(), 30.0);
    // The variant holds exactly the property's list type; a generic QVariantList of points is
    // refused, as the next test shows.
    EXPECT_TRUE(shape->setValue(QVariant::fromValue(QList<QPointF>{QPointF(1, 1)}),
                                QStringLiteral("points")));
    EXPECT_EQ(shape->points(), (QList<QPointF>{QPointF(1, 1)}));
    // Bounds are worked out from the points on each read, so one point at (1, 1) gives a rectangle
    // there with no width or height.
    EXPECT_EQ(shape->valueForKey(QStringLiteral("bounds")).toRectF(), QRectF(1, 1, 0, 0));
    auto child = std::make_shared<TestShape>();
    EXPECT_TRUE(shape->setValue(toVariant(child), QStringLiteral("child")));
    EXPECT_EQ(shape->child(), child);
    // An invalid variant clears an object property, but it is refused for a number such as
    // rotation, which has no null state.
    EXPECT_TRUE(shape->setValue(QVariant(), QStringLiteral("child"))); // null for an object
    EXPECT_EQ(shape->child(), nullptr);
}

TEST(KeyValueCoding, RefusesWrongKeysAndKindsWithoutChangingAnything) {
    struct Case {
        const char* key;
        QVariant value;
        int code;
    };
    // Conversion is narrow: the text "45" is not parsed into a number, and the integer 1 does not
    // pass for a bool. A TestLabel is an object but not a TestShape, so child refuses it. The last
    // two paths fail on the way: rotation is a number with nothing inside it, and child is null in
    // a fresh shape.
    const std::vector<Case> cases = {
        {"colour", QVariant(3), KeyValueUndefinedKey},
        {"rotation", QVariant(QStringLiteral("45")), KeyValueWrongKind},
        {"rotation", QVariant(), KeyValueWrongKind},
        {"visible", QVariant(1), KeyValueWrongKind},
        {"points", QVariant(QVariantList{QPointF(1, 1)}), KeyValueWrongKind},
        {"child", toVariant(std::make_shared<TestLabel>()), KeyValueWrongKind},
        {"bounds", QVariant(QRectF(0, 0, 1, 1)), KeyValueReadOnlyKey},
        {"rotation.x", QVariant(1), KeyValueNotTraversable},
        {"child.rotation", QVariant(1), KeyValueNotTraversable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto shape = makeShape();
        int notifications = 0;
        // Asking for prior notices makes the check stricter: a setter that announced the change
        // first and refused the value afterwards would already have raised the counter. The array
        // keeps both registrations alive until the end of the iteration.
        ObserverToken tokens[] = {shape->observe(QStringLiteral("rotation"), KeyValueObservingPrior,
                                                 [&](const KeyValueChange&) { ++notifications; }),
                                  shape->observe(QStringLiteral("points"), KeyValueObservingPrior,
                                                 [&](const KeyValueChange&) { ++notifications; })};
        Error error;
        // Single keys take the key path route too, so one call covers plain keys and dotted paths
        // in the table.
        EXPECT_FALSE(shape->setValueForKeyPath(c.value, QString::fromLatin1(c.key), &error));
        EXPECT_EQ(error.domain, QString::fromLatin1(kKeyValueErrorDomain));
        EXPECT_EQ(error.code, c.code) << error.message.toStdString();
        EXPECT_FALSE(error.message.isEmpty());
        // These are makeShape's values, so a partly applied change would show here even if the
        // call returned false.
        EXPECT_EQ(shape->rotation(), 15.0);
        EXPECT_EQ(shape->points().size(), 2);
        EXPECT_EQ(shape->child(), nullptr);
        EXPECT_EQ(notifications, 0);
    }
}

TEST(KeyValueCoding, UnknownKeyWithoutErrorOutIsLogged) {
    TestSupport::LogCapture logs;
    auto shape = makeShape();
    // With no error argument to fill, the failure shows in two ways: an invalid variant for the
    // caller and a message in the log.
    EXPECT_FALSE(shape->valueForKey(QStringLiteral("colour")).isValid());
    EXPECT_TRUE(logs.contains(QStringLiteral("TestShape has no key colour.")))
        << logs.messages().join('\n').toStdString();
}

TEST(KeyValueCoding, KeyPathsThroughObjectsAndDictionaries) {
    auto shape = makeShape();
    auto child = makeShape();
    shape->setChild(child);
    EXPECT_EQ(shape->valueForKeyPath(QStringLiteral("child.name")).toString(),
              QStringLiteral("first"));
    // The path is followed up to its last part, and the set happens on the object found there, so
    // it is the child's name that changes and not the shape's.
    EXPECT_TRUE(shape->setValueForKeyPath(QStringLiteral("inner"), QStringLiteral("child.name")));
    EXPECT_EQ(child->name(), QStringLiteral("inner"));

    // "toolData.%@.%@": the inner dictionary is made when missing, the others are kept.
    shape->setToolData({{QStringLiteral("2"), QVariantMap{{QStringLiteral("width"), 4}}}});
    // Entry "3" does not exist yet, so the set has to create it before it can store the width.
    EXPECT_TRUE(shape->setValueForKeyPath(7, QStringLiteral("toolData.3.width")));
    // Entry "2" already holds width 4. Adding the height must merge into that entry; replacing it
    // would lose the width checked below.
    EXPECT_TRUE(shape->setValueForKeyPath(5, QStringLiteral("toolData.2.height")));
    EXPECT_EQ(shape->valueForKeyPath(QStringLiteral("toolData.3.width")).toInt(), 7);
    EXPECT_EQ(shape->valueForKeyPath(QStringLiteral("toolData.2.width")).toInt(), 4);
    EXPECT_EQ(shape->valueForKeyPath(QStringLiteral("toolData.2.height")).toInt(), 5);
    // Reading a missing entry gives an invalid variant and no failure.
    EXPECT_FALSE(shape->valueForKeyPath(QStringLiteral("toolData.9.width")).isValid());
    // Through a list: the list of the values.
    auto holder = std::make_shared<TestShape>();
    // The list holds a shape with a child, a shape without one, and a null, to show how each kind
    // of element comes through a path.
    holder->setToolData(
        {{QStringLiteral("shapes"), QVariantList{toVariant(shape), toVariant(child), QVariant()}}});
    // The result has one entry per element, with an invalid variant where the path ends early, so
    // positions still match the list. Here the first shape's child is named "inner", the second
    // has no child, and the third element is null.
    EXPECT_EQ(holder->valueForKeyPath(QStringLiteral("toolData.shapes.child.name")).toList(),
              (QVariantList{QStringLiteral("inner"), QVariant(), QVariant()}));
    // A dictionary entry that is not a dictionary cannot be passed through.
    Error error;
    // The width is the number 7, so the path cannot go on to x; the set must fail without
    // replacing the number by a dictionary.
    EXPECT_FALSE(shape->setValueForKeyPath(1, QStringLiteral("toolData.3.width.x"), &error));
    EXPECT_EQ(error.code, KeyValueNotTraversable);
    EXPECT_EQ(shape->valueForKeyPath(QStringLiteral("toolData.3.width")).toInt(), 7);
}

TEST(KeyValueObservation, DeliversTheOptionsAskedFor) {
    struct Case {
        KeyValueObservingOptions options;
        QStringList expected;
    };
    // With no options a notice still comes, just without values. A prior notice can carry the old
    // value, as the new one does not exist yet. The initial notice has no old value even when old
    // values are asked for: it reports the current 15 as new, and the later change then reports
    // 15->30.
    const std::vector<Case> cases = {
        {0, {"after rotation -->-"}},
        {KeyValueObservingNew, {"after rotation -->30"}},
        {KeyValueObservingOld, {"after rotation 15->-"}},
        {KeyValueObservingOld | KeyValueObservingPrior,
         {"prior rotation 15->-", "after rotation 15->-"}},
        {KeyValueObservingNew | KeyValueObservingOld | KeyValueObservingInitial,
         {"after rotation -->15", "after rotation 15->30"}},
        {KeyValueObservingInitial, {"after rotation -->-", "after rotation -->-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto shape = makeShape();
        QStringList seen;
        auto token = shape->observe(QStringLiteral("rotation"), c.options,
                                    [&](const KeyValueChange& change) {
                                        // The notice carries a plain pointer to the changed
                                        // object, compared by address.
                                        EXPECT_EQ(change.object, shape.get());
                                        seen << describe(change);
                                    });
        // Going to 99 and back would add lines if plain setters reported, and ending at 15 keeps
        // the old value of the observed change below as the table expects.
        shape->setRotation(99); // a plain setter reports nothing
        shape->setRotation(15);
        shape->setValue(30, QStringLiteral("rotation"));
        EXPECT_EQ(seen, c.expected);
    }
}

// One registration hears every key: each change under its key, dependent keys too, prior
// notices when asked, no values; a key's own observers still get theirs; the token removes it.
TEST(KeyValueObservation, AnEveryKeyObserverHearsEachKeyByNameWithoutValues) {
    for (const bool prior : {false, true}) {
        SCOPED_TRACE(prior);
        auto shape = makeShape();
        QStringList seen, own;
        // Old and new values are asked for on purpose: the expected lines show "-" for both, so
        // these two options bring no values to an observer of every key.
        auto every = observeEveryKey(*shape,
                                     (prior ? KeyValueObservingPrior : 0) | KeyValueObservingNew |
                                         KeyValueObservingOld,
                                     [&](const KeyValueChange& change) {
                                         EXPECT_EQ(change.object, shape.get());
                                         seen << describe(change);
                                     });
        auto rotation =
            shape->observe(QStringLiteral("rotation"), KeyValueObservingOld | KeyValueObservingNew,
                           [&](const KeyValueChange& change) { own << describe(change); });
        shape->setValue(30, QStringLiteral("rotation"));
        shape->setValue(QStringLiteral("second"), QStringLiteral("name"));
        shape->moveBy(QPointF(1, 1)); // points, and bounds that depend on them
        shape->setRotation(99);       // a plain setter reports nothing
        // Moving changes points, and bounds is reported inside that change: its after line comes
        // before the one for points.
        const QStringList after{"after rotation -->-", "after name -->-", "after bounds -->-",
                                "after points -->-"};
        // With prior notices the nesting shows fully: prior points, prior bounds, after bounds,
        // after points. The dependent key opens last and closes first.
        const QStringList expected =
            prior ? QStringList{"prior rotation -->-", "after rotation -->-", "prior name -->-",
                                "after name -->-",     "prior points -->-",   "prior bounds -->-",
                                "after bounds -->-",   "after points -->-"}
                  : after;
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(own, (QStringList{"after rotation 15->30"}));
        // The every-key observer counts as one registration however many keys it hears; the other
        // is the rotation observer.
        EXPECT_EQ(shape->observationCount(), 2);
        every.remove();
        shape->setValue(31, QStringLiteral("rotation"));
        EXPECT_EQ(seen, expected) << "not heard after removal";
        EXPECT_EQ(shape->observationCount(), 1);
    }
}

// One registration for a set of keys hears those keys as one registration per key would,
// with the values asked for, and nothing of the other keys; the token removes it.
TEST(KeyValueObservation, AKeySetObserverHearsItsKeysWithTheirValuesAndNoOthers) {
    struct Case {
        KeyValueObservingOptions options;
        QStringList expected;
    };
    // Prior lines hold the old value and "-" for the new one, as with a single-key observer. The
    // last row asks for initial notices, yet its two lines come from the two changes below,
    // without values.
    const Case cases[] = {
        {KeyValueObservingOld | KeyValueObservingPrior,
         {"prior rotation 15->-", "after rotation 15->-", "prior name first->-",
          "after name first->-"}},
        {KeyValueObservingOld | KeyValueObservingNew,
         {"after rotation 15->30", "after name first->second"}},
        {KeyValueObservingInitial, {"after rotation -->-", "after name -->-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.join(QStringLiteral(", ")).toStdString());
        auto shape = makeShape();
        QStringList seen, own;
        auto set = observeKeys(*shape, {QStringLiteral("rotation"), QStringLiteral("name")},
                               c.options, [&](const KeyValueChange& change) {
                                   EXPECT_EQ(change.object, shape.get());
                                   seen << describe(change);
                               });
        // This holds for the row with the initial option too, where an observer of a single key
        // would have been called during registration.
        EXPECT_TRUE(seen.isEmpty()) << "no initial notice";
        auto rotation =
            shape->observe(QStringLiteral("rotation"), KeyValueObservingOld | KeyValueObservingNew,
                           [&](const KeyValueChange& change) { own << describe(change); });
        shape->setValue(30, QStringLiteral("rotation"));
        shape->setValue(QStringLiteral("second"), QStringLiteral("name"));
        shape->moveBy(QPointF(1, 1)); // points and bounds: not in the set
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(own, (QStringList{"after rotation 15->30"}));
        // Two keys in the set make one registration, and the separate rotation observer makes the
        // second.
        EXPECT_EQ(shape->observationCount(), 2);
        set.remove();
        shape->setValue(31, QStringLiteral("rotation"));
        EXPECT_EQ(seen, c.expected) << "not heard after removal";
        EXPECT_EQ(shape->observationCount(), 1);
    }
}

TEST(KeyValueObservation, DependentKeysAndNestedBrackets) {
    auto shape = makeShape();
    QList<KeyValueChange> bounds;
    auto token =
        shape->observe(QStringLiteral("bounds"), KeyValueObservingNew | KeyValueObservingOld,
                       [&](const KeyValueChange& change) { bounds << change; });
    // The move announces a change of points alone; the bounds observer hears of it through the
    // dependency declared in the property table.
    shape->moveBy(QPointF(5, 5));
    ASSERT_EQ(bounds.size(), 1);
    EXPECT_EQ(bounds[0].keyPath, QStringLiteral("bounds"));
    // The old rectangle has to be read before the points move and the new one after it, since
    // bounds is computed and not stored.
    EXPECT_EQ(bounds[0].oldValue.toRectF(), QRectF(0, 0, 10, 20));
    EXPECT_EQ(bounds[0].newValue.toRectF(), QRectF(5, 5, 10, 20));

    // Nested brackets of one key pair up: each did gets the old value of its own will.
    QStringList seen;
    auto rotation =
        shape->observe(QStringLiteral("rotation"), KeyValueObservingOld | KeyValueObservingNew,
                       [&](const KeyValueChange& change) { seen << describe(change); });
    // The outer bracket notes 15 and the setter goes to 20; the inner bracket notes 20 and the
    // setter goes to 25. The inner one closes first and reports 20->25, then the outer one reports
    // 15->25.
    shape->changeValueForKey(QStringLiteral("rotation"), [&] {
        shape->setRotation(20);
        shape->changeValueForKey(QStringLiteral("rotation"), [&] { shape->setRotation(25); });
    });
    EXPECT_EQ(seen, (QStringList{"after rotation 20->25", "after rotation 15->25"}));
}

TEST(KeyValueObservation, ObserversRemovedDuringDeliveryAreNotCalledAgain) {
    auto shape = makeShape();
    int selfCalls = 0, victimCalls = 0, laterCalls = 0;
    // The callback removes its own token, so the token must exist before the registration that
    // captures it.
    ObserverToken self;
    // Being optional lets the first callback destroy this token outright, which must end the
    // registration just as remove does.
    std::optional<ObserverToken> victim;
    self = shape->observe(QStringLiteral("rotation"), KeyValueObservingPrior,
                          [&](const KeyValueChange& change) {
                              ++selfCalls;
                              if (change.isPrior) {
                                  // The callback goes on using its captures after this call, so
                                  // its function has to stay alive until it returns, even though
                                  // its registration is gone.
                                  self.remove(); // removes itself inside its notification
                                  victim.reset();
                              }
                          });
    victim = shape->observe(QStringLiteral("rotation"), KeyValueObservingPrior,
                            [&](const KeyValueChange&) { ++victimCalls; });
    auto later = shape->observe(QStringLiteral("rotation"), KeyValueObservingPrior,
                                [&](const KeyValueChange&) { ++laterCalls; });
    shape->setValue(1, QStringLiteral("rotation"));
    shape->setValue(2, QStringLiteral("rotation"));
    EXPECT_EQ(selfCalls, 1);   // its prior notice only
    EXPECT_EQ(victimCalls, 0); // removed before its turn
    // Two changes with a prior and an after notice each: removing the two earlier observers in
    // mid-delivery must not make this one miss a turn.
    EXPECT_EQ(laterCalls, 4);
    EXPECT_EQ(shape->observationCount(), 1);
}

TEST(KeyValueObservation, IdentityRegistrationsAndTolerantRemoval) {
    TestSupport::LogCapture logs;
    auto shape = makeShape();
    // The address of this int serves as the observer's identity, paired with the key, when adding
    // and when removing.
    int document = 0, calls = 0;
    shape->addObserver(&document, QStringLiteral("points"),
                       KeyValueObservingOld | KeyValueObservingPrior,
                       [&](const KeyValueChange&) { ++calls; });
    shape->moveBy(QPointF(1, 1));
    // One move gives two calls, prior and after; the count must stay at 2 through the second move,
    // made after the removal.
    EXPECT_EQ(calls, 2);
    shape->safeRemoveObserver(&document, QStringLiteral("points"));
    shape->moveBy(QPointF(1, 1));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(logs.messages().isEmpty());

    // Never added (or already gone): logged, nothing raised.
    EXPECT_FALSE(shape->removeObserver(&document, QStringLiteral("points")));
    shape->safeRemoveObserver(&document, QStringLiteral("rotation"));
    // The single message comes from the tolerant removal of rotation. The plain removal before it
    // says by its return value that nothing was registered, and logs nothing.
    ASSERT_EQ(logs.messages().size(), 1);
    // The observer's address is written in hexadecimal without padding, and the key named is the
    // one that was never registered.
    const QString expected =
        QStringLiteral("*** safeRemoveObserver exception ***  - tried to remove observer, "
                       "self = %1, object = 0x%2, keypath = rotation")
            .arg(shape->description())
            .arg(reinterpret_cast<quintptr>(&document), 0, 16);
    EXPECT_EQ(logs.messages().first(), expected);
}

TEST(KeyValueObservation, KeyPathsFollowReplacedObjects) {
    auto shape = makeShape();
    auto first = makeShape();
    auto second = makeShape();
    second->setRotation(40);
    shape->setChild(first);
    QStringList seen;
    auto token = shape->observe(QStringLiteral("child.rotation"),
                                KeyValueObservingOld | KeyValueObservingNew,
                                [&](const KeyValueChange& change) { seen << describe(change); });
    first->setValue(20, QStringLiteral("rotation"));
    // Neither shape's rotation changes here, but the value at the end of the path goes from 20 to
    // 40, so this counts as a change of child.rotation. The observation must also move over to the
    // new child, or the set to 41 would go unheard.
    shape->setValue(toVariant(second), QStringLiteral("child"));
    first->setValue(21, QStringLiteral("rotation")); // no longer on the path
    second->setValue(41, QStringLiteral("rotation"));
    // Without a child the path has no value, so the new side is invalid and prints as "-".
    shape->setValue(QVariant(), QStringLiteral("child"));
    EXPECT_EQ(seen, (QStringList{"after child.rotation 15->20", "after child.rotation 20->40",
                                 "after child.rotation 40->41", "after child.rotation 41->-"}));
    token.remove();
    // Neither former child may keep a registration once the path's token is removed.
    EXPECT_EQ(first->observationCount() + second->observationCount(), 0);

    // Paths into dictionaries report changes of the dictionary's holder.
    QStringList tool;
    auto toolToken = shape->observe(
        QStringLiteral("toolData.3.width"), KeyValueObservingOld | KeyValueObservingNew,
        [&](const KeyValueChange& change) { tool << describe(change); });
    // Entry "3" is made by this set, so the first notice has no old value; the second set then
    // reports 4->6.
    shape->setValueForKeyPath(4, QStringLiteral("toolData.3.width"));
    shape->setValueForKeyPath(6, QStringLiteral("toolData.3.width"));
    EXPECT_EQ(tool, (QStringList{"after toolData.3.width -->4", "after toolData.3.width 4->6"}));
}

TEST(KeyValueObservation, RegistrationsOutliveNeitherSide) {
    auto child = makeShape();
    // Declared outside the block, so the token outlives the parent that issued it.
    ObserverToken direct;
    {
        auto parent = makeShape();
        parent->setChild(child);
        direct = parent->observe(QStringLiteral("child.rotation"), KeyValueObservingNew,
                                 [](const KeyValueChange&) {});
        // Observing through the path places a registration on the child itself, which has to be
        // taken off again when the parent goes.
        EXPECT_EQ(child->observationCount(), 1);
    }
    // The observed object went first: its path observation left the child, and the token
    // it handed out is harmless.
    EXPECT_EQ(child->observationCount(), 0);
    direct.remove();
    child->setValue(3, QStringLiteral("rotation"));
}

// The change count moves once for each change an observer of some key would hear of, observed
// or not, and for nothing else; counting leaves observation as it was.
TEST(KeyValueObservation, KeyChangeCountsFollowReportedChangesOnly) {
    // One shape serves all the cases, so the count keeps growing and each case is measured by its
    // difference.
    auto shape = makeShape();
    shape->setValue(2, QStringLiteral("strokeWidth"));
    EXPECT_EQ(keyChangeCount(*shape), 0u) << "counted before anybody asked";
    // This call starts the counting and returns the count so far; the change made before it is not
    // included.
    EXPECT_EQ(countKeyChanges(*shape), 0u);
    EXPECT_EQ(shape->observationCount(), 0);
    struct Case {
        const char* name;
        std::function<void(TestShape&)> change;
        quint64 counted;
    };
    // Setting an equal value counts, since it is reported all the same. A move counts once
    // although bounds follows points, while nested brackets count once each. The refused sets
    // leave the count alone, as does the plain setter.
    const std::vector<Case> cases = {
        {"setValue", [](TestShape& s) { s.setValue(4, QStringLiteral("strokeWidth")); }, 1},
        {"setValue of the same value",
         [](TestShape& s) { s.setValue(4, QStringLiteral("strokeWidth")); }, 1},
        {"a bracketed change with a dependent key", [](TestShape& s) { s.moveBy(QPointF(1, 1)); },
         1},
        {"nested brackets",
         [](TestShape& s) {
             s.changeValueForKey(QStringLiteral("rotation"), [&] {
                 s.setRotation(1);
                 s.changeValueForKey(QStringLiteral("rotation"), [&] { s.setRotation(2); });
             });
         },
         2},
        {"a key path into a dictionary",
         [](TestShape& s) { s.setValueForKeyPath(3, QStringLiteral("toolData.3.width")); }, 1},
        {"a plain setter", [](TestShape& s) { s.setRotation(40); }, 0},
        {"a read-only key",
         [](TestShape& s) {
             Error error;
             s.setValue(QRectF(0, 0, 1, 1), QStringLiteral("bounds"), &error);
         },
         0},
        {"a value of the wrong kind",
         [](TestShape& s) {
             Error error;
             s.setValue(QStringLiteral("wide"), QStringLiteral("points"), &error);
         },
         0},
        {"an unknown key",
         [](TestShape& s) {
             Error error;
             s.setValue(1, QStringLiteral("colour"), &error);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 start = keyChangeCount(*shape);
        c.change(*shape);
        EXPECT_EQ(keyChangeCount(*shape) - start, c.counted);
    }
    // Observers hear of changes as before, and counting starts nothing a second time.
    QStringList seen;
    auto token = shape->observe(QStringLiteral("rotation"), KeyValueObservingNew,
                                [&](const KeyValueChange& change) { seen << describe(change); });
    // Asking again returns the running count without resetting it. If it set up counting a second
    // time, the next change would add 2 and not 1.
    const quint64 start = countKeyChanges(*shape);
    shape->setValue(7, QStringLiteral("rotation"));
    EXPECT_EQ(seen, QStringList{"after rotation -->7"});
    EXPECT_EQ(keyChangeCount(*shape), start + 1);
    token.remove();
    EXPECT_EQ(shape->observationCount(), 0);
    shape->setValue(8, QStringLiteral("rotation"));
    // Counting goes on after the last observer has left, as it does not depend on a registration.
    EXPECT_EQ(keyChangeCount(*shape), start + 2);
}
