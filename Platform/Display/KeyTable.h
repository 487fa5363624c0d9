#pragma once

#include <QString>
#include <Qt>
#include <QtGlobal>

#include <optional>

namespace Platform::Display {

// A global key combination as it is stored and exchanged between the two programs: a
// virtual key code of the ANSI layout (a key position, not a character) and the stored
// modifier bits (StoredModifier). -1 and 0 is the clear combination.
struct KeyCombo {
    qint64 keyCode = -1;
    quint64 flags = 0;

    static KeyCombo clear() { return {}; }
    bool isClear() const { return keyCode == -1 && flags == 0; }
    // At least one key and one modifier.
    bool isValidHotKey() const { return keyCode >= 0 && flags > 0; }
    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

// The modifier bits of stored combinations: the settings, the presets and what the two
// programs exchange hold these.
namespace StoredModifier {
inline constexpr quint32 kCommand = 0x100;
inline constexpr quint32 kShift = 0x200;
inline constexpr quint32 kOption = 0x800;
inline constexpr quint32 kControl = 0x1000;
inline constexpr quint32 kAll = kCommand | kShift | kOption | kControl;
} // namespace StoredModifier

// The modifier bits that the shortcut fields work in; never stored.
namespace FieldModifier {
inline constexpr quint32 kShift = 0x20000;
inline constexpr quint32 kControl = 0x40000;
inline constexpr quint32 kOption = 0x80000;
inline constexpr quint32 kCommand = 0x100000;
inline constexpr quint32 kAll = kShift | kControl | kOption | kCommand; // 0x1E0000
} // namespace FieldModifier

// Bit by bit; every other bit is dropped.
quint32 fieldFlagsFromStored(quint64 storedFlags);
quint32 storedFlagsFromField(quint64 fieldFlags);
// The keys as a person presses them here: Command is Ctrl, Control is Super (Qt's Meta),
// Option is Alt.
Qt::KeyboardModifiers qtModifiersFromStored(quint64 storedFlags);
quint32 storedFlagsFromQt(Qt::KeyboardModifiers modifiers);

// The modifiers of an X key event or grab, with the masks of Super and Alt as the modifier
// map of the server assigns them.
struct XModifierMasks {
    quint16 super = 0x40;   // Mod4 unless the map says otherwise
    quint16 alt = 0x08;     // Mod1
    quint16 numLock = 0x10; // Mod2
};
inline constexpr quint16 kXShiftMask = 0x01;
inline constexpr quint16 kXLockMask = 0x02;
inline constexpr quint16 kXControlMask = 0x04;
quint16 xModifiersFromStored(quint64 storedFlags, const XModifierMasks& masks);
quint32 storedFlagsFromX(quint16 state, const XModifierMasks& masks);

// Virtual key codes by key position. X keycodes are the kernel's evdev codes + 8 (Xorg with
// evdev or libinput, and Xvfb), so a stored code names the same physical key on every layout.
class KeyTable {
public:
    static std::optional<int> evdevCodeForKeyCode(qint64 keyCode);
    static std::optional<int> xKeycodeForKeyCode(qint64 keyCode);
    static std::optional<qint64> keyCodeForXKeycode(int xKeycode);
    // The key of a Qt key value as the US layout places it (shifted symbols on their keys),
    // on the numeric pad when `keypad` is set; for key events that bring no X keycode.
    static std::optional<qint64> keyCodeForQtKey(int qtKey, bool keypad = false);
    // The key's text on the US layout, for when no keyboard layout can be read.
    static QString usLayoutText(qint64 keyCode);
    // The key's keysym name on the US layout ("s", "space", "slash", "KP_5", "F5"), as
    // desktops name keys in their shortcut settings; empty for a code missing from the table.
    static QString usLayoutKeySymName(qint64 keyCode);
    // The text of an X keysym as a person reads it on the key ("S", "Space", "F5"); empty
    // for keysyms without one.
    static QString textForKeySym(quint32 keySym);
};

// The key's text in the keyboard layout in use (read from the X server when there is one,
// else the US layout); empty for a key code missing from the table.
QString keyTextForKeyCode(qint64 keyCode);

// Modifier texts in the fixed order Control, Option, Shift, Command, as the keys are named
// here: "Super+", "Alt+", "Shift+", "Ctrl+".
QString StringForFieldFlags(quint64 fieldFlags);
QString StringForStoredFlags(quint64 storedFlags);
QString StringForKeyCode(qint64 keyCode);
QString HumanStringForKeyCode(qint64 keyCode);
// "Super+Shift+S".
QString StringForStoredFlagsAndKeyCode(quint64 storedFlags, qint64 keyCode);
QString StringForFieldFlagsAndKeyCode(quint64 fieldFlags, qint64 keyCode);
// The words of the "Common" table: "Super + Shift + S".
QString ReadableStringForStoredFlagsAndKeyCode(quint64 storedFlags, qint64 keyCode);

} // namespace Platform::Display
