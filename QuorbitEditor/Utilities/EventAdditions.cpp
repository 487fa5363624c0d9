#include "QuorbitEditor/Utilities/EventAdditions.h"

#include <cmath>

quint64 EventAdditions::modifierFlags(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (isShiftPressed(modifiers))
        flags |= kShiftFlag;
    if (isControlPressed(modifiers))
        flags |= kControlFlag;
    if (isAlternatePressed(modifiers))
        flags |= kOptionFlag;
    if (isCommandPressed(modifiers))
        flags |= kCommandFlag;
    return flags;
}

bool EventAdditions::isShiftPressed(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ShiftModifier);
}

bool EventAdditions::isControlPressed(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::MetaModifier);
}

bool EventAdditions::isAlternatePressed(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::AltModifier);
}

bool EventAdditions::isCommandPressed(Qt::KeyboardModifiers modifiers) {
    return modifiers.testFlag(Qt::ControlModifier);
}

bool EventAdditions::isAppending(Qt::KeyboardModifiers modifiers) {
    return isShiftPressed(modifiers) || isCommandPressed(modifiers);
}

QPointF EventAdditions::integralLocationInWindow(const QPointF& location) {
    return QPointF(std::trunc(location.x() + 0.5), std::trunc(location.y() + 0.5));
}
