#pragma once

// Virtual key codes of the ANSI layout that keyboard handlers compare against. They are
// stored and exchanged in this form; the platform layer maps native keys to them.
//
// kEnterKeyCode is the main Return key and kReturnKeyCode the keypad Enter key: the names
// are the other way round from the keys' labels, and the values are what callers rely on.
class KeyCodes {
public:
    // The letter keys of the default global combinations.
    static constexpr int kSKeyCode = 1;
    static constexpr int kCKeyCode = 8;
    static constexpr int kVKeyCode = 9;
    static constexpr int kWKeyCode = 13;
    static constexpr int kEKeyCode = 14;
    static constexpr int kRKeyCode = 15;
    static constexpr int kOKeyCode = 31;
    static constexpr int kMKeyCode = 46;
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
