#pragma once

#include "Common/VistrelCommon/Controls/NumberFormatter.h"

#include <QLineEdit>

#include <memory>

class ControlFormatterErrorHandler;

// A text field with a formatter whose value reads and writes as a number. A delegate sees
// the input its formatter rejects, whether editing may end, and the arrow-key commands.
class NumberField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(
        double doubleValue READ doubleValue WRITE setDoubleValue NOTIFY valueEdited USER true)
public:
    enum class Command { MoveUp, MoveDown, Other };

    explicit NumberField(QWidget* parent = nullptr);

    std::shared_ptr<Formatter> formatter() const { return m_formatter; }
    void setFormatter(std::shared_ptr<Formatter> formatter) { m_formatter = std::move(formatter); }
    ControlFormatterErrorHandler* delegate() const { return m_delegate; }
    void setDelegate(ControlFormatterErrorHandler* delegate) { m_delegate = delegate; }

    double doubleValue() const;
    void setDoubleValue(double value);
    float floatValue() const { return float(doubleValue()); }

    // Ends editing as the user does (Return or leaving the field); false while the field
    // keeps editing.
    bool commitEditing();

signals:
    void valueEdited(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::shared_ptr<Formatter> m_formatter;
    ControlFormatterErrorHandler* m_delegate = nullptr;
};
