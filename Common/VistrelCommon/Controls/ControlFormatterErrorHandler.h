#pragma once

#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Platform/Core/Object.h"

#include <QString>

#include <functional>
#include <optional>

// The common reaction of numeric fields to input their number formatter rejects: beep and
// put back the nearest allowed value. Fields route their delegate calls to the class
// operations, or make an instance their delegate, which also steps the value with the arrow
// keys.
class ControlFormatterErrorHandler {
public:
    // Answers true when it handled the failure (the field has a number formatter).
    static bool controlDidFailToFormatString(NumberField* control, const QString& string,
                                             const QString& errorDescription,
                                             const Platform::ObjectRef& owner);
    // Whether editing may end. Fields with a formatter other than a number formatter, or
    // none, may always end editing.
    static bool controlTextShouldEndEditingStatic(NumberField* control);

    // The number of `text`, skipping white space, line breaks and "+": the whole text when it
    // is a number in the user's format (digit grouping included), else its leading number
    // with the user's decimal separator; none when the text does not begin with a number.
    // Both the rejected-input and the end-of-editing paths read through it.
    static std::optional<double> scanNumber(const QString& text);

    bool controlDidFailToFormatString(NumberField* control, const QString& string,
                                      const QString& errorDescription) {
        return controlDidFailToFormatString(control, string, errorDescription, nullptr);
    }
    bool controlTextShouldEndEditing(NumberField* control) {
        return controlTextShouldEndEditingStatic(control);
    }
    // Up adds 1, Down subtracts 1 and pushes the value through the field's binding; always
    // false, so the field still performs the command.
    bool controlTextViewDoCommand(NumberField* control, NumberField::Command command);
    static void updateBindingValueForTextField(NumberField* control);

    // The system beep; tests count it.
    static void setBeepHandler(std::function<void()> handler);
    static void beep();
};
