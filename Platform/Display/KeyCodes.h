#pragma once

// Virtual key codes of the ANSI layout that keyboard handlers compare against. They are
// stored and exchanged in this form; the platform layer maps native keys to them.
//
// kEnterKeyCode is the main Return key and kReturnKeyCode the keypad Enter key: the names
// are the other way round from the keys' labels, and the values are what callers rely on.
class KeyCodes {
public:
    static constexpr int kIKeyCode = 34;
    static constexpr int kEnterKeyCode = 36;
    static constexpr int kSpaceKeyCode = 49;
    static constexpr int kDeleteKeyCode = 51;
    static constexpr int kESCKeyCode = 53;
    static constexpr int kReturnKeyCode = 76;
    static constexpr int kLeftArrowKeyCode = 123;
    static constexpr int kRightArrowKeyCode = 124;
    static constexpr int kDownArrowKeyCode = 125;
    static constexpr int kUpArrowKeyCode = 126;
};
