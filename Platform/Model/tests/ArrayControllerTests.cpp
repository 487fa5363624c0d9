/*
 * Tests how an array controller keeps its selection as content is inserted, removed or replaced,
 * which input it refuses, and what its observers are told. The shapes are named by their creation
 * index, so expected lists of names show which objects moved or stayed selected. The last test
 * reads and writes one property across the whole selection through a key path.
 */
#include "Platform/Model/ArrayController.h"
#include "Platform/Model/KeyValueMarker.h"
#include "Platform/Model/tests/TestShape.h"
#include "TestSupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Names run from "0" to n - 1 and stay with the shapes, so shapes[4] is "4" wherever the
// controller arranges it.
QList<ObjectRef> makeShapes(int n) {
    QList<ObjectRef> shapes;
    for (int i = 0; i < n; ++i) {
        auto shape = std::make_shared<TestShape>();
        shape->setName(QString::number(i));
        shapes.append(shape);
    }
    return shapes;
}

// Turns objects into names so that a failed comparison prints something readable instead of
// pointers.
QStringList names(const QList<ObjectRef>& objects) {
    QStringList result;
    for (const auto& o : objects)
        result << o->valueForKey(QStringLiteral("name")).toString();
    return result;
}

} // namespace

TEST(ArrayController, SelectionFollowsInsertsAndRemovals) {
    ArrayController controller;
    // Turned off so that the inserts below move the selection without replacing it.
    controller.setSelectsInsertedObjects(false);
    const auto shapes = makeShapes(6);
    controller.setContent(shapes.mid(0, 4)); // 0 1 2 3, first selected (avoids empty)
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{0});
    // Given out of order on purpose: the indexes come back sorted.
    ASSERT_TRUE(controller.setSelectionIndexes({3, 1}));
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{1, 3}));

    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList arranged;
        QStringList selected;
    };
    // The steps share one controller and each starts from the result of the one before, so their
    // order matters. Names "1" and "3" begin at indexes 1 and 3, move to 2 and 4 after the first
    // insert, and to 2 and 5 after the second. Removing "0" brings them to 1 and 4.
    const std::vector<Step> steps = {
        {"insert before the selection",
         [&] { controller.insertObject(shapes[4], 0); },
         {"4", "0", "1", "2", "3"},
         {"1", "3"}},
        {"insert between",
         [&] { controller.insertObject(shapes[5], 3); },
         {"4", "0", "1", "5", "2", "3"},
         {"1", "3"}},
        {"remove an unselected object",
         [&] { controller.removeObject(shapes[0]); },
         {"4", "1", "5", "2", "3"},
         {"1", "3"}},
        {"remove a selected object",
         [&] { controller.removeObject(shapes[1]); },
         {"4", "5", "2", "3"},
         {"3"}},
        {"remove the last selected: the one in its place",
         [&] { controller.removeObject(shapes[3]); },
         {"4", "5", "2"},
         {"2"}},
        {"remove an absent object",
         [&] { controller.removeObject(shapes[3]); },
         {"4", "5", "2"},
         {"2"}},
        {"select two, remove both: the next in their place",
         [&] {
             // Picks "4" and "5" from 4, 5, 2. With both gone only "2" is left, and it takes over
             // the selection.
             controller.setSelectionIndexes({0, 1});
             controller.removeSelectedObjects();
         },
         {"2"},
         {"2"}},
        {"remove everything", [&] { controller.removeObject(shapes[2]); }, {}, {}},
    };
    for (const Step& step : steps) {
        // Adds the step's label to a failure message, since the checks below are the same lines
        // for each step.
        SCOPED_TRACE(step.what);
        step.run();
        EXPECT_EQ(names(controller.arrangedObjects()), step.arranged);
        EXPECT_EQ(names(controller.selectedObjects()), step.selected);
    }
}

// Starts with the default settings and turns them off one at a time, so each fallback is seen with
// and without its setting.
TEST(ArrayController, SelectsInsertedObjectsAndPreservesSelectionOnNewContent) {
    ArrayController controller;
    const auto shapes = makeShapes(4);
    controller.addObjects(shapes.mid(0, 2));
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{0, 1}));
    // Inserting replaces the selection, which was "0" and "1", instead of adding to it.
    controller.insertObject(shapes[2], 1);
    EXPECT_EQ(names(controller.selectedObjects()), QStringList{"2"});

    controller.setContent({shapes[3], shapes[2], shapes[0]});
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{1}); // still "2"
    // With preserving off, "2" is in the new content too but loses its selection; the first object
    // is selected because an empty selection is still avoided.
    controller.setPreservesSelection(false);
    controller.setContent({shapes[3], shapes[2]});
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{0});
    controller.setAvoidsEmptySelection(false);
    // Removes the one selected object. "2" remains in the content, yet nothing is selected in its
    // place now.
    controller.removeObject(shapes[3]);
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
}

TEST(ArrayController, RefusesBadIndexesAndNullObjects) {
    ArrayController controller;
    controller.setContent(makeShapes(2));
    Error error;
    // With two objects the valid indexes are 0 and 1, so one bad index makes the whole call fail.
    EXPECT_FALSE(controller.setSelectionIndexes({0, 2}, &error));
    EXPECT_EQ(error.code, KeyValueWrongKind);
    EXPECT_EQ(controller.selectionIndexes(), QList<int>{0});
    EXPECT_FALSE(controller.insertObject(makeShapes(1).first(), 3, &error));
    EXPECT_FALSE(controller.insertObject(nullptr, 0, &error));
    EXPECT_FALSE(controller.removeObjectAtArrangedObjectIndex(-1, &error));
    // None of the refused inserts and removals may have touched the content.
    EXPECT_EQ(controller.count(), 2);
    EXPECT_FALSE(
        controller.setValue(QStringLiteral("x"), QStringLiteral("selectionIndexes"), &error));
    // The arranged objects are derived from the content, so writing them fails with the read-only
    // code, not the wrong-kind one.
    EXPECT_FALSE(controller.setValue(QVariantList(), QStringLiteral("arrangedObjects"), &error));
    EXPECT_EQ(error.code, KeyValueReadOnlyKey);
}

TEST(ArrayController, IsObservableLikeAnyModelObject) {
    ArrayController controller;
    const auto shapes = makeShapes(3);
    controller.setContent(shapes);
    QStringList seen;
    // Declared after `seen`, so the tokens are destroyed before the list their closures write to.
    ObserverToken tokens[] = {
        controller.observe(QStringLiteral("selectedObjects"),
                           KeyValueObservingOld | KeyValueObservingNew,
                           [&](const KeyValueChange& c) {
                               seen << QStringLiteral("selected %1->%2")
                                           .arg(c.oldValue.toList().size())
                                           .arg(c.newValue.toList().size());
                           }),
        controller.observe(QStringLiteral("arrangedObjects"), KeyValueObservingNew,
                           [&](const KeyValueChange& c) {
                               seen
                                   << QStringLiteral("arranged %1").arg(c.newValue.toList().size());
                           }),
    };
    controller.setSelectionIndexes({0, 2});
    controller.setSelectionIndexes({2, 0}); // the same selection: no change
    controller.removeObject(shapes[1]);
    controller.setValue(QVariant::fromValue(QList<int>{1}), QStringLiteral("selectionIndexes"));
    // Removing the unselected shapes[1] reports both keys, the selection first: its count stays
    // 2->2 because the same two objects remain selected. The last entry comes from setting the
    // indexes by key, which notifies just as the setter does.
    EXPECT_EQ(seen, (QStringList{"selected 1->2", "selected 2->2", "arranged 2", "selected 2->1"}));
}

TEST(ArrayController, SelectionAnswersCommonValuesAndMarkers) {
    ArrayController controller;
    const auto shapes = makeShapes(3);
    auto label = std::make_shared<TestLabel>();
    // The label sits at index 3, after the shapes, and is there for its lack of a stroke width.
    controller.setContent(shapes + QList<ObjectRef>{label});
    const QString path = QStringLiteral("selection.strokeWidth");
    QVariantList seen;
    auto token = controller.observe(path, KeyValueObservingNew | KeyValueObservingInitial,
                                    [&](const KeyValueChange& c) { seen << c.newValue; });
    // Takes out the initial value, so that the indexes into `seen` below count changes only.
    EXPECT_EQ(seen.takeFirst().toDouble(), 1.0);

    controller.setSelectionIndexes({0, 1});
    shapes[1]->setValue(3, QStringLiteral("strokeWidth")); // a selected object changes
    shapes[2]->setValue(5, QStringLiteral("strokeWidth")); // an unselected one does not count
    EXPECT_TRUE(controller.setValueForKeyPath(2, path));   // sets every selected object
    controller.setSelectionIndexes({1, 3});
    // Has to come before the empty selection, which would otherwise be avoided. It adds no entry
    // to `seen` itself.
    controller.setAvoidsEmptySelection(false);
    controller.setSelectionIndexes({});
    // Five changes: equal widths 1 and 1, then 1 and 3 once shapes[1] changes, then 2 for both,
    // then a shape with the label, then nothing selected. Setting both shapes through the path
    // reports once, and the unselected shapes[2] reports nothing.
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0].toDouble(), 1.0); // two selected, equal
    EXPECT_TRUE(isMarker(seen[1], KeyValueMarker::MultipleValues));
    EXPECT_EQ(seen[2].toDouble(), 2.0);
    EXPECT_TRUE(isMarker(seen[3], KeyValueMarker::NotApplicable));
    EXPECT_TRUE(isMarker(seen[4], KeyValueMarker::NoSelection));
    EXPECT_EQ(shapes[0]->valueForKey(QStringLiteral("strokeWidth")).toDouble(), 2.0);
    EXPECT_EQ(shapes[2]->valueForKey(QStringLiteral("strokeWidth")).toDouble(), 5.0);

    // A value some selected object refuses changes none of them.
    controller.setSelectionIndexes({0, 1});
    Error error;
    EXPECT_FALSE(controller.setValueForKeyPath(QStringLiteral("wide"), path, &error));
    EXPECT_EQ(error.code, KeyValueWrongKind);
    // shapes[0] comes first in the selection, so it would show a partial write if the objects were
    // set one after another without a check beforehand.
    EXPECT_EQ(shapes[0]->valueForKey(QStringLiteral("strokeWidth")).toDouble(), 2.0);
}
