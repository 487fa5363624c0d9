/*
 * Turns Qt key events into the selector's own event, with its modifier flags, key codes and text.
 * fromQtKey first corrects the modifiers for the key being pressed or released, then translates
 * them through modifiersFromQt, and last picks the key code and replaces text that Qt leaves blank
 * or altered.
 */
#include "Libraries/KRVRegionSelection/SelectorEvent.h"

#include "Platform/Display/KeyCodes.h"

#include <QKeyEvent>

// Ctrl becomes Command and the Meta key becomes Control, so code testing the Control flag is not
// testing the Ctrl key. Ctrl+Shift gives Command | Shift.
unsigned SelectorEvent::modifiersFromQt(Qt::KeyboardModifiers modifiers) {
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= Command;
    if (modifiers & Qt::AltModifier)
        flags |= Option;
    if (modifiers & Qt::MetaModifier)
        flags |= Control;
    return flags;
}

// Meta and both Super keys count as modifiers, as a press may be reported under any of these
// values.
bool SelectorEvent::isModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

SelectorEvent SelectorEvent::fromQtKey(const QKeyEvent& event, const QPointF& location) {
    SelectorEvent e;
    e.location = location;
    Qt::KeyboardModifiers mods = event.modifiers();
    // A modifier's own press already carries its flag and its release does not: the
    // flags then describe the state after the change, as the selector expects.
    if (event.type() == QEvent::KeyRelease) {
        if (event.key() == Qt::Key_Control)
            mods &= ~Qt::ControlModifier;
        if (event.key() == Qt::Key_Shift)
            mods &= ~Qt::ShiftModifier;
        if (event.key() == Qt::Key_Alt)
            mods &= ~Qt::AltModifier;
    } else {
        if (event.key() == Qt::Key_Control)
            mods |= Qt::ControlModifier;
        if (event.key() == Qt::Key_Shift)
            mods |= Qt::ShiftModifier;
        if (event.key() == Qt::Key_Alt)
            mods |= Qt::AltModifier;
    }
    e.modifierFlags = modifiersFromQt(mods);
    e.characters = event.text();
    e.charactersIgnoringModifiers = event.text().toLower();
    // Arrow keys carry no text in Qt, so both strings get the arrow's own character. NumericPad is
    // added as well, which means the flags of a plain arrow press are not zero and an exact
    // comparison has to allow for it.
    auto arrow = [&](char16_t c) {
        e.characters = e.charactersIgnoringModifiers = QString(QChar(c));
        e.modifierFlags |= NumericPad;
    };
    switch (event.key()) {
    case Qt::Key_Escape:
        e.keyCode = KeyCodes::kESCKeyCode;
        break;
    case Qt::Key_Return:
        e.keyCode = KeyCodes::kEnterKeyCode;
        break;
    case Qt::Key_Enter:
        e.keyCode = KeyCodes::kReturnKeyCode;
        break;
    case Qt::Key_Space:
        // Set outright, so the text is a space whatever modifiers are held.
        e.keyCode = KeyCodes::kSpaceKeyCode;
        e.characters = e.charactersIgnoringModifiers = QStringLiteral(" ");
        break;
    case Qt::Key_Up:
        e.keyCode = KeyCodes::kUpArrowKeyCode;
        arrow(kUpArrow);
        break;
    case Qt::Key_Down:
        e.keyCode = KeyCodes::kDownArrowKeyCode;
        arrow(kDownArrow);
        break;
    case Qt::Key_Left:
        e.keyCode = KeyCodes::kLeftArrowKeyCode;
        arrow(kLeftArrow);
        break;
    case Qt::Key_Right:
        e.keyCode = KeyCodes::kRightArrowKeyCode;
        arrow(kRightArrow);
        break;
    case Qt::Key_Control:
        // Qt reports one key value for both Ctrl keys, so the native scan code tells them apart;
        // anything but 105 counts as the left one.
        e.keyCode = event.nativeScanCode() == 105 ? kRightCommandKeyCode : kLeftCommandKeyCode;
        break;
    case Qt::Key_Shift:
        e.keyCode = kShiftKeyCode;
        break;
    case Qt::Key_Alt:
        e.keyCode = kOptionKeyCode;
        break;
    default:
        // Letters get no key code here and are recognised by their characters.
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
            // With Ctrl held Qt gives control characters as text: the letter is the key's.
            const QChar letter = QChar(u'a' + (event.key() - Qt::Key_A));
            e.charactersIgnoringModifiers = letter;
            // Text that is already a letter is kept. Ctrl+Shift+C arrives as a control character,
            // so characters becomes "C" while charactersIgnoringModifiers is "c".
            if (e.characters.isEmpty() || !e.characters.at(0).isLetter())
                e.characters = (mods & Qt::ShiftModifier) ? letter.toUpper() : letter;
        }
        break;
    }
    return e;
}
