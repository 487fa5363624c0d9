#pragma once

#include <QList>

class QAction;
class StackablePopUpButtonController;

// What the owner of a pop-up stack hears, in this order of declaration.
class StackablePopUpButtonControllerDelegate {
public:
    virtual ~StackablePopUpButtonControllerDelegate() = default;
    // Negative when the stack shrank; may be 0.
    virtual void stackablePopUpButtonControllerDidChangeHeightByAmount(
        StackablePopUpButtonController* controller, double amount) = 0;
    // The selected item of every visible pop-up, in stack order.
    virtual void
    stackablePopUpButtonControllerSelectedItemsChanged(StackablePopUpButtonController* controller,
                                                       const QList<QAction*>& selectedItems) = 0;
};
