#pragma once

#include <QList>

namespace Platform {
class ArrayController;
}

// The Shift-click and Command-click rules of the strips and grids, over an array
// controller's selection. Indexes are arranged indexes; kNoIndex stands for "none".
namespace MultiSelect {

inline constexpr int kNoIndex = -1;

// An inclusive run of indexes.
struct Run {
    int location = 0;
    int length = 0;
    bool operator==(const Run&) const = default;
};

// The run from the smaller to the larger of the two, both included.
Run span(int a, int b);
// A Shift-click at `selection` inside the run that holds the previous Shift-click `lastShift`.
Run reduceShiftRange(Run run, int selection, int lastShift);
// A Shift-click at `selection` outside that run, with `anchor` the last plain or Command click.
Run extendRange(Run run, int selection, int lastShift, int anchor);

// Applies a Shift-click on `selection` with `anchor` and the previous Shift-click
// `lastShift` (kNoIndex when there was none since the last plain click).
void processShiftSelect(Platform::ArrayController& controller, int anchor, int lastShift,
                        int selection);
// Toggles the object at `index`; true when it joined the selection. The only selected
// object of a controller that avoids an empty selection stays selected.
bool processCommandSelect(Platform::ArrayController& controller, int index);

} // namespace MultiSelect
