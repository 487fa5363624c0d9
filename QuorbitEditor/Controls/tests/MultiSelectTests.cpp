/*
 * Drives MultiSelect's click handling against a ten-entry array controller and checks which
 * indexes end up selected. The tests pass in the anchor and the last Shift-clicked index by hand,
 * so a sequence of clicks is played by feeding each click's index into the next call. A final
 * table checks the range arithmetic alone, without a controller.
 */
#include "Platform/Model/ArrayController.h"
#include "QuorbitEditor/Controls/MultiSelect.h"

#include <gtest/gtest.h>

namespace {

class Entry : public Platform::Object {
public:
    QString className() const override { return QStringLiteral("Entry"); }
};

std::shared_ptr<Platform::ArrayController> tenEntries() {
    auto controller = std::make_shared<Platform::ArrayController>();
    QList<Platform::ObjectRef> entries;
    for (int i = 0; i < 10; ++i)
        entries.append(std::make_shared<Entry>());
    controller->setContent(entries);
    return controller;
}

// Both ends are included, so run(2, 5) gives 2, 3, 4, 5; a start above the end gives an empty
// list.
QList<int> run(int from, int to) {
    QList<int> indexes;
    for (int i = from; i <= to; ++i)
        indexes.append(i);
    return indexes;
}

} // namespace

TEST(MultiSelect, ShiftClicksShrinkTheirOwnRunAndOnlyAddOutsideIt) {
    auto controller = tenEntries();
    // Plain click on 2; Shift-click 5, then 3 (inside the run), then 7 (outside it).
    controller->setSelectionIndexes({2});
    // kNoIndex stands for no earlier Shift-click since the plain one.
    MultiSelect::processShiftSelect(*controller, 2, MultiSelect::kNoIndex, 5);
    EXPECT_EQ(controller->selectionIndexes(), run(2, 5));
    MultiSelect::processShiftSelect(*controller, 2, 5, 3);
    EXPECT_EQ(controller->selectionIndexes(), run(2, 3));
    MultiSelect::processShiftSelect(*controller, 2, 3, 7);
    EXPECT_EQ(controller->selectionIndexes(), run(2, 7));

    // Plain click on 5, Shift-click 2; then Shift-click 4, or from the same state 0.
    for (const auto& [click, expected] : {std::pair{4, run(4, 5)}, std::pair{0, run(0, 5)}}) {
        controller->setSelectionIndexes({5});
        MultiSelect::processShiftSelect(*controller, 5, MultiSelect::kNoIndex, 2);
        EXPECT_EQ(controller->selectionIndexes(), run(2, 5));
        // The anchor 5 is now the upper end: clicking 4 cuts the run 2 to 5 down to 4 to 5, while
        // clicking 0 stretches it to 0 to 5.
        MultiSelect::processShiftSelect(*controller, 5, 2, click);
        EXPECT_EQ(controller->selectionIndexes(), expected) << click;
    }
}

TEST(MultiSelect, CommandClicksToggleButNeverEmptyTheSelection) {
    auto controller = tenEntries();
    controller->setSelectionIndexes({3});
    // True is returned only for the click that adds an index; both the refused removal here and
    // the real one below return false.
    EXPECT_FALSE(MultiSelect::processCommandSelect(*controller, 3));
    EXPECT_EQ(controller->selectionIndexes(), QList<int>{3});
    EXPECT_TRUE(MultiSelect::processCommandSelect(*controller, 6));
    EXPECT_EQ(controller->selectionIndexes(), (QList<int>{3, 6}));
    EXPECT_FALSE(MultiSelect::processCommandSelect(*controller, 3));
    EXPECT_EQ(controller->selectionIndexes(), QList<int>{6});

    const struct {
        MultiSelect::Run run;
        int selection, lastShift, anchor;
        MultiSelect::Run extended;
    } cases[] = {
        {{4, 3}, 1, 6, 4, {1, 4}}, {{4, 3}, 8, 6, 4, {4, 5}}, {{1, 3}, 0, 1, 3, {0, 2}},
        {{1, 3}, 5, 1, 3, {3, 3}}, {{2, 1}, 6, 2, 2, {2, 5}},
    };
    // A Run is a start and a length: {4, 3} covers 4 to 6, and a click on 8 with anchor 4 gives 4
    // to 8, which is {4, 5}.
    for (const auto& each : cases)
        EXPECT_EQ(MultiSelect::extendRange(each.run, each.selection, each.lastShift, each.anchor),
                  each.extended);
}
