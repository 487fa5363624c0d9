/*
 * Turns one key press in a focused line edit into a stored pair of key code and field modifier
 * flags. A press is first reduced to field flags, then previewed if it is only a modifier, taken
 * as cancel or clear, or checked against the masks and canRecord before setValue keeps it. The
 * stored pair, not the base class's key sequence, decides what is shown, so each change ends in
 * updateDisplay, which rewrites the inner line edit.
 */
#include "Common/VistrelHotkeys/ShortcutRecorder.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Display/KeyTable.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace Platform::Display;

namespace {

// None of these keys can complete a combination: pressing or releasing one only refreshes the
// preview of the held modifiers.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QKeySequenceEdit(parent) {
    m_line = findChild<QLineEdit*>();
    m_allowed = FieldModifier::kAll;
    // Recording starts with a click: a window that opens, or Tab moving on, never lands in a
    // field that would take the next keys as a combination.
    setFocusPolicy(Qt::ClickFocus);
    if (m_line)
        m_line->setFocusPolicy(Qt::ClickFocus);
    setMinimumWidth(150);
    updateDisplay();
}

void ShortcutRecorder::setValue(qint64 keyCode, quint32 modifierFlags) {
    // Any negative code means an empty field and is normalised to -1 with no flags.
    if (keyCode < 0) {
        m_keyCode = -1;
        m_flags = 0;
        QKeySequenceEdit::clear();
    } else {
        m_keyCode = keyCode;
        // Only bits outside kAll are dropped. The field's own m_allowed is not applied, so a value
        // set from code may hold modifiers that a recording would refuse.
        m_flags = modifierFlags & FieldModifier::kAll;
        if (const auto qtKey = KeyTable::usLayoutText(keyCode); !qtKey.isEmpty())
            setKeySequence(
                QKeySequence(qtModifiersFromStored(storedFlagsFromField(m_flags)) |
                             QKeySequence::fromString(qtKey, QKeySequence::PortableText)[0].key()));
    }
    // The base class puts its own wording of the sequence into the line edit, so the text has to
    // be rewritten after it.
    updateDisplay();
}

// The limits count for later key presses; the value already held is not checked again.
void ShortcutRecorder::setAllowedModifiers(quint32 allowed, quint32 required, bool allowsEmpty) {
    m_allowed = allowed;
    m_required = required;
    m_allowsEmpty = allowsEmpty;
}

void ShortcutRecorder::endEditing() {
    if (hasFocus())
        clearFocus();
    updateDisplay();
}

QString ShortcutRecorder::displayedText() const {
    return m_line ? m_line->text() : QString();
}

void ShortcutRecorder::updateDisplay(const QString& partial) {
    if (!m_line)
        return;
    m_line->setPlaceholderText(
        Platform::tr(QStringLiteral("Preferences"), QStringLiteral("Click to record")));
    // A preview wins over the stored value, and an empty text lets the placeholder show.
    if (!partial.isEmpty())
        m_line->setText(partial);
    else if (m_keyCode < 0)
        m_line->setText(QString());
    else
        m_line->setText(StringForFieldFlagsAndKeyCode(m_flags, m_keyCode));
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    event->accept();
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const quint32 flags = fieldFlagsFromStored(storedFlagsFromQt(modifiers));
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key)) {
        updateDisplay(flags ? StringForFieldFlags(flags) : QString());
        return;
    }
    if (flags == 0 && key == Qt::Key_Escape) {
        endEditing();
        return;
    }
    if (flags == 0 && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        setValue(-1, 0);
        if (recordingEnded)
            recordingEnded(this);
        return;
    }
    std::optional<qint64> code;
    // The scan code gives the key's position whatever the layout. The Qt key is the fallback when
    // there is no usable scan code or the table lacks it.
    if (event->nativeScanCode() > 8)
        code = KeyTable::keyCodeForXKeycode(int(event->nativeScanCode()));
    if (!code)
        code = KeyTable::keyCodeForQtKey(key, event->modifiers().testFlag(Qt::KeypadModifier));
    const quint32 kept = flags & m_allowed;
    // A modifier that is not allowed refuses the whole combination instead of being stripped: with
    // 0x120000 allowed, pressing 0x160000 keeps 0x120000, which differs from the flags. canRecord
    // comes last, so it sees only combinations that passed the rest, and the code is read only
    // once it is known to exist.
    const bool refused = !code || (kept == 0 && !m_allowsEmpty) ||
                         (kept & m_required) != m_required || kept != flags ||
                         (canRecord && !canRecord(*code, kept));
    if (refused) {
        ControlFormatterErrorHandler::beep();
        updateDisplay();
        return;
    }
    // The value is stored before the callback, which can therefore read it from the field.
    setValue(*code, kept);
    if (recordingEnded)
        recordingEnded(this);
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    const quint32 flags = fieldFlagsFromStored(storedFlagsFromQt(event->modifiers()));
    // Letting go of modifiers without a key shows the value again.
    if (isModifierKey(event->key()))
        updateDisplay(flags ? StringForFieldFlags(flags) : QString());
}

void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    // QWidget's handler is called directly, passing over the base class's own; the redraw then
    // replaces a leftover modifier preview with the value.
    QWidget::focusOutEvent(event);
    updateDisplay();
}

void ShortcutRecorder::timerEvent(QTimerEvent* event) {
    // The base class's recording timer would end a multi-key sequence; one chord is all.
    QWidget::timerEvent(event);
}
