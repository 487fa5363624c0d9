#pragma once

#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"

#include <QPointF>
#include <QString>
#include <QtGlobal>

// One mouse or key event as the canvas controller and the tools read it, made by the canvas
// view from Qt's event: positions in canvas points (y up), the modifier bits of
// CanvasModifierFlags, the click count the view counts (Qt reports no triple clicks), and
// for keys the characters with the special keys as the controller names them.
struct CanvasInputEvent {
    enum class Type { MouseDown, MouseDragged, MouseUp, MouseMoved, KeyDown, KeyUp };

    // Characters of the special keys.
    static constexpr char16_t kUpArrow = 0xF700;
    static constexpr char16_t kDownArrow = 0xF701;
    static constexpr char16_t kLeftArrow = 0xF702;
    static constexpr char16_t kRightArrow = 0xF703;
    static constexpr char16_t kFunctionKeysStart = 0xF704;
    static constexpr char16_t kForwardDelete = 0xF728;
    static constexpr char16_t kReturn = 0x000D;
    static constexpr char16_t kBackspace = 0x007F;
    static constexpr char16_t kEscape = 0x001B;

    Type type = Type::MouseDown;
    // Where the event happened in the canvas view's units.
    QPointF location;
    // Whether it happened inside the scroll view that shows the canvas.
    bool insideScrollView = true;
    // Whether it happened over the visible part of the canvas view.
    bool insideVisibleArea = true;
    quint32 modifierFlags = 0;
    int clickCount = 1;
    // A drag's motion since the last event in canvas units as the pointer moved on screen,
    // x right, y down.
    QPointF delta;
    qint64 timestampMs = 0;
    // The characters ignoring modifiers; empty for keys that give none.
    QString characters;
    bool isRepeat = false;

    bool isShiftPressed() const { return modifierFlags & CanvasModifierFlags::Shift; }
    bool isAlternatePressed() const { return modifierFlags & CanvasModifierFlags::Option; }
    bool isCommandPressed() const { return modifierFlags & CanvasModifierFlags::Command; }
    // Shift or Command: the click adds to or takes from the selection.
    bool isAppending() const {
        return modifierFlags & (CanvasModifierFlags::Shift | CanvasModifierFlags::Command);
    }
};
