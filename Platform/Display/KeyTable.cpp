/*
 * Translates key positions and modifiers between the stored form, evdev and X keycodes, X keysyms,
 * Qt values and the text shown to a person. One table, kKeys, ties a virtual key code to its evdev
 * code and its US text, and lookups search it by whichever column they are given. Modifiers go
 * through the stored bits as the middle form, one bit at a time. The string functions put
 * modifierText in front of the key's text, which comes from the X keyboard layout when it yields
 * one and from kKeys otherwise.
 */
#include "Platform/Display/KeyTable.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Display/XKeyboard.h"

#include <QChar>

namespace Platform::Display {

namespace {

// Each of the two codes occurs in one row only, but a text may stand in two, once for the main
// block and once for the numeric pad: "5" is both 23 and 87.
struct KeyRow {
    int keyCode; // ANSI virtual key code
    int evdev;   // linux/input-event-codes.h
    // Also what keyCodeForQtKey and usLayoutKeySymName match against, so a text changed here has
    // to change in their tables too.
    const char* usText;
};

// Every key a global combination may use. Modifier keys and the Fn key are not in it.
constexpr KeyRow kKeys[] = {
    {0, 30, "A"},        {1, 31, "S"},       {2, 32, "D"},        {3, 33, "F"},
    {4, 35, "H"},        {5, 34, "G"},       {6, 44, "Z"},        {7, 45, "X"},
    {8, 46, "C"},        {9, 47, "V"},       {10, 86, "<"},       {11, 48, "B"},
    {12, 16, "Q"},       {13, 17, "W"},      {14, 18, "E"},       {15, 19, "R"},
    {16, 21, "Y"},       {17, 20, "T"},      {18, 2, "1"},        {19, 3, "2"},
    {20, 4, "3"},        {21, 5, "4"},       {22, 7, "6"},        {23, 6, "5"},
    {24, 13, "="},       {25, 10, "9"},      {26, 8, "7"},        {27, 12, "-"},
    {28, 9, "8"},        {29, 11, "0"},      {30, 27, "]"},       {31, 24, "O"},
    {32, 22, "U"},       {33, 26, "["},      {34, 23, "I"},       {35, 25, "P"},
    {36, 28, "Return"},  {37, 38, "L"},      {38, 36, "J"},       {39, 40, "'"},
    {40, 37, "K"},       {41, 39, ";"},      {42, 43, "\\"},      {43, 51, ","},
    {44, 53, "/"},       {45, 49, "N"},      {46, 50, "M"},       {47, 52, "."},
    {48, 15, "Tab"},     {49, 57, "Space"},  {50, 41, "`"},       {51, 14, "Backspace"},
    {53, 1, "Esc"},      {65, 83, "."},      {67, 55, "*"},       {69, 78, "+"},
    {71, 69, "NumLock"}, {75, 98, "/"},      {76, 96, "Enter"},   {78, 74, "-"},
    {81, 117, "="},      {82, 82, "0"},      {83, 79, "1"},       {84, 80, "2"},
    {85, 81, "3"},       {86, 75, "4"},      {87, 76, "5"},       {88, 77, "6"},
    {89, 71, "7"},       {91, 72, "8"},      {92, 73, "9"},       {96, 63, "F5"},
    {97, 64, "F6"},      {98, 65, "F7"},     {99, 61, "F3"},      {100, 66, "F8"},
    {101, 67, "F9"},     {103, 87, "F11"},   {105, 183, "F13"},   {106, 186, "F16"},
    {107, 184, "F14"},   {109, 68, "F10"},   {111, 88, "F12"},    {113, 185, "F15"},
    {114, 110, "Ins"},   {115, 102, "Home"}, {116, 104, "PgUp"},  {117, 111, "Del"},
    {118, 62, "F4"},     {119, 107, "End"},  {120, 60, "F2"},     {121, 109, "PgDown"},
    {122, 59, "F1"},     {123, 105, "Left"}, {124, 106, "Right"}, {125, 108, "Down"},
    {126, 103, "Up"},
};

// The numeric pad's keys lie between these codes, and no other key does.
constexpr int kFirstKeypadKeyCode = 65;
// NumLock (71) and Enter (76) lie in the range as well and so count as keys of the pad.
constexpr int kLastKeypadKeyCode = 92;

// The pointer leads into the constant table and stays valid. The 64-bit parameter is compared as
// it is, so an oversized code matches nothing instead of wrapping onto a real key; the -1 of a
// clear combination gives null too.
const KeyRow* rowForKeyCode(qint64 keyCode) {
    for (const KeyRow& row : kKeys)
        if (row.keyCode == keyCode)
            return &row;
    return nullptr;
}

struct NamedKeySym {
    quint32 keySym;
    const char* text;
};

// Keysyms whose text textForKeySym cannot compute from the number. The rows 0xff95 to 0xff9f give
// the digits and the point of the numeric pad, so those keys read "7" or "." and not as a movement
// key.
constexpr NamedKeySym kNamedKeySyms[] = {
    {0x0020, "Space"},  {0xff08, "Backspace"}, {0xff09, "Tab"},  {0xff0d, "Return"},
    {0xff1b, "Esc"},    {0xffff, "Del"},       {0xff50, "Home"}, {0xff51, "Left"},
    {0xff52, "Up"},     {0xff53, "Right"},     {0xff54, "Down"}, {0xff55, "PgUp"},
    {0xff56, "PgDown"}, {0xff57, "End"},       {0xff63, "Ins"},  {0xff7f, "NumLock"},
    {0xff8d, "Enter"},  {0xffaa, "*"},         {0xffab, "+"},    {0xffad, "-"},
    {0xffae, "."},      {0xffaf, "/"},         {0xffbd, "="},    {0xff9f, "."},
    {0xff9e, "0"},      {0xff9c, "1"},         {0xff99, "2"},    {0xff9b, "3"},
    {0xff96, "4"},      {0xff9d, "5"},         {0xff98, "6"},    {0xff95, "7"},
    {0xff97, "8"},      {0xff9a, "9"},
};

// Each piece brings its own trailing plus, so a caller only appends the key's text. Stored flags
// 0x1200 hold 0x1000 and 0x200 and give "Super+Shift+"; no known bit gives an empty string.
QString modifierText(quint64 storedFlags, bool words) {
    struct Part {
        quint32 mask;
        const char* name;
    };
    // The fixed order of the texts, with each key under the name it has here.
    static constexpr Part kParts[] = {
        {StoredModifier::kControl, "Super"},
        {StoredModifier::kOption, "Alt"},
        {StoredModifier::kShift, "Shift"},
        {StoredModifier::kCommand, "Ctrl"},
    };
    QString text;
    for (const Part& part : kParts) {
        if (!(storedFlags & part.mask))
            continue;
        const QString name = QString::fromLatin1(part.name);
        // With `words`, the text looked up includes the spaces and the plus sign, as in "Super +
        // ".
        text += words ? Platform::tr(QStringLiteral("Common"), name + QStringLiteral(" + "))
                      : name + QLatin1Char('+');
    }
    return text;
}

} // namespace

// Goes bit by bit because the two sets differ in order as well as in position, so no single shift
// would do: stored 0x900 (Command and Option) becomes 0x180000.
quint32 fieldFlagsFromStored(quint64 storedFlags) {
    quint32 field = 0;
    if (storedFlags & StoredModifier::kCommand)
        field |= FieldModifier::kCommand;
    if (storedFlags & StoredModifier::kOption)
        field |= FieldModifier::kOption;
    if (storedFlags & StoredModifier::kControl)
        field |= FieldModifier::kControl;
    if (storedFlags & StoredModifier::kShift)
        field |= FieldModifier::kShift;
    return field;
}

// The inverse for the four known bits: 0x60000 (Shift and Control) becomes 0x1200.
quint32 storedFlagsFromField(quint64 fieldFlags) {
    quint32 stored = 0;
    if (fieldFlags & FieldModifier::kCommand)
        stored |= StoredModifier::kCommand;
    if (fieldFlags & FieldModifier::kOption)
        stored |= StoredModifier::kOption;
    if (fieldFlags & FieldModifier::kControl)
        stored |= StoredModifier::kControl;
    if (fieldFlags & FieldModifier::kShift)
        stored |= StoredModifier::kShift;
    return stored;
}

// Control and Command cross over by name: the stored Command bit 0x100 becomes Qt's
// ControlModifier, and the stored Control bit 0x1000 becomes MetaModifier.
Qt::KeyboardModifiers qtModifiersFromStored(quint64 storedFlags) {
    Qt::KeyboardModifiers qt;
    if (storedFlags & StoredModifier::kCommand)
        qt |= Qt::ControlModifier;
    if (storedFlags & StoredModifier::kControl)
        qt |= Qt::MetaModifier;
    if (storedFlags & StoredModifier::kOption)
        qt |= Qt::AltModifier;
    if (storedFlags & StoredModifier::kShift)
        qt |= Qt::ShiftModifier;
    return qt;
}

// Has to keep the same crossing as qtModifiersFromStored, or a combination would change on its way
// there and back. Other Qt bits, such as KeypadModifier, are dropped.
quint32 storedFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    quint32 stored = 0;
    if (modifiers & Qt::ControlModifier)
        stored |= StoredModifier::kCommand;
    if (modifiers & Qt::MetaModifier)
        stored |= StoredModifier::kControl;
    if (modifiers & Qt::AltModifier)
        stored |= StoredModifier::kOption;
    if (modifiers & Qt::ShiftModifier)
        stored |= StoredModifier::kShift;
    return stored;
}

// Shift and Control have fixed bits in X, while Super and Alt take theirs from `masks`. With any
// masks, stored 0x300 gives 0x05. Lock bits are never set here, so a grab that must also work with
// NumLock on needs them added by its caller.
quint16 xModifiersFromStored(quint64 storedFlags, const XModifierMasks& masks) {
    quint16 x = 0;
    if (storedFlags & StoredModifier::kCommand)
        x |= kXControlMask;
    if (storedFlags & StoredModifier::kControl)
        x |= masks.super;
    if (storedFlags & StoredModifier::kOption)
        x |= masks.alt;
    if (storedFlags & StoredModifier::kShift)
        x |= kXShiftMask;
    return x;
}

// Lock states fall away because only four masks are tested: with the default masks, a state of
// 0x15 (NumLock, Control and Shift) gives 0x300, the same as without NumLock.
quint32 storedFlagsFromX(quint16 state, const XModifierMasks& masks) {
    quint32 stored = 0;
    if (state & kXControlMask)
        stored |= StoredModifier::kCommand;
    if (state & masks.super)
        stored |= StoredModifier::kControl;
    if (state & masks.alt)
        stored |= StoredModifier::kOption;
    if (state & kXShiftMask)
        stored |= StoredModifier::kShift;
    return stored;
}

std::optional<int> KeyTable::evdevCodeForKeyCode(qint64 keyCode) {
    if (const KeyRow* row = rowForKeyCode(keyCode))
        return row->evdev;
    return std::nullopt;
}

// Key code 1 has evdev code 31 and so X keycode 39. Absence is an empty optional and not 0, since
// 0 is itself a valid virtual key code.
std::optional<int> KeyTable::xKeycodeForKeyCode(qint64 keyCode) {
    if (const auto evdev = evdevCodeForKeyCode(keyCode))
        return *evdev + 8;
    return std::nullopt;
}

// Compares with the same offset of 8 that xKeycodeForKeyCode adds, so 39 leads back to key code 1.
std::optional<qint64> KeyTable::keyCodeForXKeycode(int xKeycode) {
    for (const KeyRow& row : kKeys)
        if (row.evdev + 8 == xKeycode)
            return row.keyCode;
    return std::nullopt;
}

// Works in two steps: the Qt value is turned into a text of kKeys, then the row with that text is
// picked, with `keypad` deciding between two rows of the same text. For example, Qt::Key_Question
// becomes "/" and gives 44.
std::optional<qint64> KeyTable::keyCodeForQtKey(int qtKey, bool keypad) {
    struct NamedQtKey {
        int qtKey;
        const char* text;
    };
    static constexpr NamedQtKey kNamed[] = {
        {Qt::Key_Return, "Return"},   {Qt::Key_Enter, "Enter"}, {Qt::Key_Space, "Space"},
        {Qt::Key_Tab, "Tab"},         {Qt::Key_Backtab, "Tab"}, {Qt::Key_Backspace, "Backspace"},
        {Qt::Key_Escape, "Esc"},      {Qt::Key_Delete, "Del"},  {Qt::Key_Insert, "Ins"},
        {Qt::Key_Home, "Home"},       {Qt::Key_End, "End"},     {Qt::Key_PageUp, "PgUp"},
        {Qt::Key_PageDown, "PgDown"}, {Qt::Key_Left, "Left"},   {Qt::Key_Right, "Right"},
        {Qt::Key_Up, "Up"},           {Qt::Key_Down, "Down"},   {Qt::Key_NumLock, "NumLock"},
    };
    // What Shift makes of the keys of the US layout.
    static constexpr const char kShifted[] = "!1@2#3$4%5^6&7*8(9)0_-+={[}]|\\:;\"'<,>.?/~`";
    QString wanted;
    for (const NamedQtKey& named : kNamed)
        if (named.qtKey == qtKey)
            wanted = QString::fromLatin1(named.text);
    // Qt numbers its function keys in sequence. The table ends at F16, so F17 to F35 get a text
    // here but find no row below.
    if (wanted.isEmpty() && qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        wanted = QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    // Printable ASCII without the space, which has its name above already.
    if (wanted.isEmpty() && qtKey > 0x20 && qtKey < 0x7f) {
        char character = char(qtKey);
        // The string holds pairs, the shifted character and then the plain one, hence the step of
        // two. No plain character is also a shifted one, so at most one replacement happens. On
        // the pad nothing is replaced: "*" and "+" are keys of their own there, while on the main
        // block they mean 8 and "=".
        for (int i = 0; kShifted[i] && kShifted[i + 1]; i += 2)
            if (kShifted[i] == character && !keypad)
                character = kShifted[i + 1];
        // The table writes letters in upper case.
        wanted = QString(QChar::fromLatin1(character)).toUpper();
    }
    if (wanted.isEmpty())
        return std::nullopt;
    // The same text on the main block and on the keypad: the one the event came from first.
    const KeyRow* found = nullptr;
    for (const KeyRow& row : kKeys) {
        if (wanted != QLatin1String(row.usText))
            continue;
        const bool onKeypad =
            row.keyCode >= kFirstKeypadKeyCode && row.keyCode <= kLastKeypadKeyCode;
        // The right block ends the search: "5" with `keypad` set passes over 23 and stops at 87.
        if (onKeypad == keypad) {
            found = &row;
            break;
        }
        // Kept in case the wanted block has no such key. Qt::Key_Enter without `keypad` still
        // gives 76, as "Enter" stands only on the pad.
        if (!found)
            found = &row;
    }
    if (!found)
        return std::nullopt;
    return found->keyCode;
}

QString KeyTable::usLayoutText(qint64 keyCode) {
    if (const KeyRow* row = rowForKeyCode(keyCode))
        return QString::fromLatin1(row->usText);
    return {};
}

// Tries the names that differ from the table's text first, then the digits of the pad, then the
// text itself. Key code 44 gives "slash" and 75 "KP_Divide"; 23 gives "5" and 87 "KP_5".
QString KeyTable::usLayoutKeySymName(qint64 keyCode) {
    const KeyRow* row = rowForKeyCode(keyCode);
    if (!row)
        return {};
    const QString text = QString::fromLatin1(row->usText);
    const bool keypad = keyCode >= kFirstKeypadKeyCode && keyCode <= kLastKeypadKeyCode;
    struct Named {
        const char* text;
        const char* name;       // on the main block
        const char* keypadName; // on the numeric pad
    };
    static constexpr Named kNames[] = {
        {"<", "less", nullptr},         {"=", "equal", "KP_Equal"},
        {"-", "minus", "KP_Subtract"},  {"]", "bracketright", nullptr},
        {"[", "bracketleft", nullptr},  {"'", "apostrophe", nullptr},
        {";", "semicolon", nullptr},    {"\\", "backslash", nullptr},
        {",", "comma", nullptr},        {"/", "slash", "KP_Divide"},
        {".", "period", "KP_Decimal"},  {"`", "grave", nullptr},
        {"*", nullptr, "KP_Multiply"},  {"+", nullptr, "KP_Add"},
        {"Enter", nullptr, "KP_Enter"}, {"NumLock", "Num_Lock", "Num_Lock"},
        {"Space", "space", nullptr},    {"Backspace", "BackSpace", nullptr},
        {"Esc", "Escape", nullptr},     {"Ins", "Insert", nullptr},
        {"Del", "Delete", nullptr},     {"PgUp", "Prior", nullptr},
        {"PgDown", "Next", nullptr},
    };
    for (const Named& named : kNames)
        if (text == QLatin1String(named.text)) {
            // A null name marks a block that has no key with this text.
            const char* name = keypad ? named.keypadName : named.name;
            return name ? QString::fromLatin1(name) : QString();
        }
    if (keypad && text.size() == 1 && text.at(0).isDigit())
        return QStringLiteral("KP_") + text;
    // Letters are their lower-case keysyms; digits, F-keys, arrows, Home, End, Tab and
    // Return are named as the table writes them.
    return text.size() == 1 ? text.toLower() : text;
}

// Tries the named keysyms, then the function keys, then keysyms that carry a character. An empty
// result lets keyTextForKeyCode fall back to the US text.
QString KeyTable::textForKeySym(quint32 keySym) {
    for (const NamedKeySym& named : kNamedKeySyms)
        if (named.keySym == keySym)
            return QString::fromLatin1(named.text);
    // The function keys are numbered in sequence: 0xffc2 is 4 above the first and gives "F5".
    if (keySym >= 0xffbe && keySym <= 0xffe0) // F1…F35
        return QStringLiteral("F%1").arg(keySym - 0xffbe + 1);
    // Stays 0 for a keysym that carries no character. Besides Latin-1, X encodes a Unicode
    // character as 0x01000000 plus its code point, so 0x010020ac is U+20AC.
    char32_t character = 0;
    if ((keySym > 0x20 && keySym < 0x7f) || (keySym >= 0xa1 && keySym <= 0xff))
        character = keySym; // Latin-1 keysyms are their characters
    else if ((keySym & 0xff000000u) == 0x01000000u)
        character = keySym & 0x00ffffffu;
    // The 24 bits kept above can exceed the last Unicode code point, which has no text.
    if (character == 0 || character > 0x10ffff)
        return {};
    // The length is passed because a single character has no terminator. Upper case matches the
    // table, so keysym 0x73 reads "S".
    return QString::fromUcs4(&character, 1).toUpper();
}

// A code missing from the table returns empty before the X keyboard is asked.
QString keyTextForKeyCode(qint64 keyCode) {
    const auto xKeycode = KeyTable::xKeycodeForKeyCode(keyCode);
    if (!xKeycode)
        return {};
    if (const auto keyboard = XKeyboard::forProcess()) {
        const QString text = KeyTable::textForKeySym(keyboard->keySym(*xKeycode));
        if (!text.isEmpty())
            return text;
    }
    // Reached without a keyboard, and also when the layout's keysym has no text.
    return KeyTable::usLayoutText(keyCode);
}

// Converted first, because modifierText tests the stored bits.
QString StringForFieldFlags(quint64 fieldFlags) {
    return modifierText(storedFlagsFromField(fieldFlags), false);
}

QString StringForStoredFlags(quint64 storedFlags) {
    return modifierText(storedFlags, false);
}

QString StringForKeyCode(qint64 keyCode) {
    return keyTextForKeyCode(keyCode);
}

// Gives the same text as StringForKeyCode.
QString HumanStringForKeyCode(qint64 keyCode) {
    return keyTextForKeyCode(keyCode);
}

// A clear combination gives an empty string. With a key code missing from the table, only the
// modifiers remain, ending in their plus sign.
QString StringForStoredFlagsAndKeyCode(quint64 storedFlags, qint64 keyCode) {
    return StringForStoredFlags(storedFlags) + StringForKeyCode(keyCode);
}

QString StringForFieldFlagsAndKeyCode(quint64 fieldFlags, qint64 keyCode) {
    return StringForFieldFlags(fieldFlags) + StringForKeyCode(keyCode);
}

// Only the modifiers are put in words; the key's text is the same as in the short form.
QString ReadableStringForStoredFlagsAndKeyCode(quint64 storedFlags, qint64 keyCode) {
    return modifierText(storedFlags, true) + StringForKeyCode(keyCode);
}

} // namespace Platform::Display
