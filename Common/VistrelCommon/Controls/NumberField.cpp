/*
 * Keeps a number as the text of a line edit and converts on each read and write. Return, Enter and
 * loss of focus all lead to commitEditing, which lets the delegate repair rejected text, asks it
 * whether editing may end and then announces the value. Up and Down go to the delegate when there
 * is one.
 */
#include "Common/VistrelCommon/Controls/NumberField.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"

#include <QKeyEvent>
#include <QLocale>

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {}

double NumberField::doubleValue() const {
    // Whole numbers in the user's format first: the formatter writes group separators
    // ("1,024"), where the leading-number scan would stop.
    bool ok = false;
    const double value = QLocale().toDouble(text().trimmed(), &ok);
    if (ok)
        return value;
    return ControlFormatterErrorHandler::scanNumber(text()).value_or(0.0);
}

void NumberField::setDoubleValue(double value) {
    auto* number = dynamic_cast<NumberFormatter*>(m_formatter.get());
    // Changes the text without emitting valueEdited; that signal comes from a commit.
    setText(number ? number->stringForValue(value) : QLocale().toString(value));
}

bool NumberField::commitEditing() {
    auto* number = dynamic_cast<NumberFormatter*>(m_formatter.get());
    // Repair has to come before the end check, which reads the text again: with limits 1 to 10,
    // "50" is replaced by "10", passes the check and is announced as 10.
    if (m_delegate && number && !number->accepts(text()))
        m_delegate->controlDidFailToFormatString(this, text(), QString());
    if (m_delegate && !m_delegate->controlTextShouldEndEditing(this))
        return false;
    emit valueEdited(doubleValue());
    return true;
}

void NumberField::keyPressEvent(QKeyEvent* event) {
    if (m_delegate && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        m_delegate->controlTextViewDoCommand(this, event->key() == Qt::Key_Up ? Command::MoveUp
                                                                              : Command::MoveDown);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commitEditing();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumberField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commitEditing();
}
