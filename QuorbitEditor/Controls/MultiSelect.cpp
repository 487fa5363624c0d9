/*
 * Works out which indexes a Shift-click or Command-click leaves selected and writes them back to
 * the controller. A Shift-click finds the unbroken run around the previous Shift-click, then
 * either cuts that run down or grows it, and merges the result with whatever else was selected.
 * The clicks are not remembered here: the caller keeps the anchor and the last Shift-click and
 * passes both in.
 */
#include "QuorbitEditor/Controls/MultiSelect.h"

#include "Platform/Model/ArrayController.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

namespace MultiSelect {

Run span(int a, int b) {
    return {std::min(a, b), std::abs(a - b) + 1};
}

Run reduceShiftRange(Run run, int selection, int lastShift) {
    // With the run 2 to 5 and the last Shift-click on 5, a click on 3 gives {2, 2}, that is 2 and
    // 3; with the last one on 2, the same click keeps 3 to 5.
    if (selection < lastShift)
        return {run.location, selection - run.location + 1};
    if (selection == lastShift)
        return run;
    return {selection, run.location + run.length - selection};
}

Run extendRange(Run run, int selection, int lastShift, int anchor) {
    if (lastShift > anchor)
        return selection < anchor ? span(selection, anchor) : span(run.location, selection);
    if (lastShift < anchor)
        return selection < lastShift ? span(selection, lastShift) : span(anchor, selection);
    return span(anchor, selection);
}

namespace {

void add(QSet<int>& indexes, Run run) {
    for (int i = run.location; i < run.location + run.length; ++i)
        indexes.insert(i);
}

void select(Platform::ArrayController& controller, const QSet<int>& indexes) {
    QList<int> sorted(indexes.begin(), indexes.end());
    std::sort(sorted.begin(), sorted.end());
    // An anchor from before the list shrank can lie past its end; with 6 objects, a span of 4 to 9
    // keeps just 4 and 5.
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                                [&](int i) { return i < 0 || i >= controller.count(); }),
                 sorted.end());
    controller.setSelectionIndexes(sorted);
}

} // namespace

void processShiftSelect(Platform::ArrayController& controller, int anchor, int lastShift,
                        int selection) {
    const QList<int> current = controller.selectionIndexes();
    QSet<int> selected(current.begin(), current.end());
    if (anchor == kNoIndex)
        anchor = selection;
    if (lastShift == kNoIndex) {
        add(selected, span(anchor, selection));
        select(controller, selected);
        return;
    }
    Run run;
    if (selected.contains(lastShift)) {
        int first = lastShift;
        while (selected.contains(first - 1))
            --first;
        int last = lastShift;
        while (selected.contains(last + 1))
            ++last;
        run = {first, last - first + 1};
    }
    Run next;
    if (run.length > 0 && selection >= run.location && selection < run.location + run.length) {
        // The old run goes first, since adding the shorter one to it would deselect nothing.
        for (int i = run.location; i < run.location + run.length; ++i)
            selected.remove(i);
        next = reduceShiftRange(run, selection, lastShift);
    } else {
        next = extendRange(run, selection, lastShift, anchor);
    }
    add(selected, next);
    select(controller, selected);
}

bool processCommandSelect(Platform::ArrayController& controller, int index) {
    QList<int> selection = controller.selectionIndexes();
    if (selection.contains(index)) {
        if (!(controller.avoidsEmptySelection() && selection.size() == 1)) {
            selection.removeAll(index);
            controller.setSelectionIndexes(selection);
        }
        // Also the answer when the sole object was kept, so false doesn't mean that the object
        // left the selection.
        return false;
    }
    selection.append(index);
    std::sort(selection.begin(), selection.end());
    controller.setSelectionIndexes(selection);
    return true;
}

} // namespace MultiSelect
