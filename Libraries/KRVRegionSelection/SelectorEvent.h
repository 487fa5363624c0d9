#pragma once

#include <QPointF>
#include <QString>

class QKeyEvent;
class QMouseEvent;

// A mouse or key event as the selector reads it. Keys are the ANSI virtual key codes the
// rest of the system stores; modifiers are the platform-neutral flags, mapped from the
// desktop's keys once here: Command is Ctrl, Option is Alt.
struct SelectorEvent {
    enum Modifier : unsigned {
        Shift = 1u << 17,
        Control = 1u << 18, // the Super key
        Option = 1u << 19,  // Alt
        Command = 1u << 20, // Ctrl
        NumericPad = 1u << 21,
    };

    QPointF location; // global y-up points
    unsigned modifierFlags = 0;
    int keyCode = -1;
    QString characters;
    QString charactersIgnoringModifiers;

    bool has(Modifier m) const { return (modifierFlags & m) != 0; }

    static constexpr int kLeftCommandKeyCode = 55;
    static constexpr int kRightCommandKeyCode = 54;
    static constexpr int kShiftKeyCode = 56;
    static constexpr int kOptionKeyCode = 58;

    // Arrow keys arrive as these characters, with the numeric-pad flag.
    static constexpr char16_t kUpArrow = 0xF700;
    static constexpr char16_t kDownArrow = 0xF701;
    static constexpr char16_t kLeftArrow = 0xF702;
    static constexpr char16_t kRightArrow = 0xF703;

    static unsigned modifiersFromQt(Qt::KeyboardModifiers modifiers);
    // `location` must be given by the caller (the global pointer in y-up points).
    static SelectorEvent fromQtKey(const QKeyEvent& event, const QPointF& location);
    // True for presses and releases of modifier keys alone (a "flags changed" event).
    static bool isModifierKey(const QKeyEvent& event);
};
