#pragma once

#include "Common/VistrelHotkeys/KeyboardPrefController.h"

#include <QKeySequenceEdit>

#include <functional>

class QLineEdit;

// A field that records one global combination: the next key pressed with its modifiers
// becomes the field's value as a virtual key code (the key's position, from the X keycode
// when the event brings one, else from the US layout of the key table) and modifier flags in
// the fields' modifier bits (FieldModifier). Backspace or Delete alone clears the field, Escape
// alone leaves it as it was. A combination without an allowed modifier, or with a key the table
// lacks, is refused with a beep. Shown as the keys are named here ("Super+Shift+S").
class ShortcutRecorder : public QKeySequenceEdit, public ShortcutRecorderField {
    Q_OBJECT
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    qint64 keyCode() const override { return m_keyCode; }
    quint32 modifierFlags() const override { return m_flags; }
    void setValue(qint64 keyCode, quint32 modifierFlags) override;
    void setAllowedModifiers(quint32 allowed, quint32 required, bool allowsEmpty) override;
    void endEditing() override;

    // Called at the end of every recording (a new combination or a cleared field).
    std::function<void(ShortcutRecorder*)> recordingEnded;
    // Whether a combination may be recorded; none means yes.
    std::function<bool(qint64 keyCode, quint32 modifierFlags)> canRecord;

    // The text shown.
    QString displayedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void updateDisplay(const QString& partial = {});

    QLineEdit* m_line = nullptr;
    qint64 m_keyCode = -1;
    quint32 m_flags = 0;
    quint32 m_allowed = 0;
    quint32 m_required = 0;
    bool m_allowsEmpty = true;
};
