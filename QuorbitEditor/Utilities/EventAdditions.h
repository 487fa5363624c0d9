#pragma once

#include <QPointF>
#include <Qt>

// The modifier keys of an input event under their platform names: Command is Ctrl, Control
// is Super (Meta), Option is Alt.
class EventAdditions {
public:
    EventAdditions() = delete;

    // The stored flag bits of the modifiers.
    static constexpr quint64 kShiftFlag = 1ULL << 17;
    static constexpr quint64 kControlFlag = 1ULL << 18;
    static constexpr quint64 kOptionFlag = 1ULL << 19;
    static constexpr quint64 kCommandFlag = 1ULL << 20;
    static quint64 modifierFlags(Qt::KeyboardModifiers modifiers);

    static bool isShiftPressed(Qt::KeyboardModifiers modifiers);
    static bool isControlPressed(Qt::KeyboardModifiers modifiers);
    static bool isAlternatePressed(Qt::KeyboardModifiers modifiers);
    static bool isCommandPressed(Qt::KeyboardModifiers modifiers);
    // Shift or Command: the modifiers that add to a selection.
    static bool isAppending(Qt::KeyboardModifiers modifiers);
    // Each coordinate plus 0.5, truncated toward zero.
    static QPointF integralLocationInWindow(const QPointF& location);
};
