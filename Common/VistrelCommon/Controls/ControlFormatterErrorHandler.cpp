/*
 * Corrects what a numeric field holds when its text does not parse or lies outside the limits.
 * Both delegate paths read the text through one scan, beep on a correction and write the new value
 * back into the field. Rejected input without a number falls back to the bound object's current
 * value, while the end-of-editing check falls back to the minimum. Arrow commands step the value
 * and push it through the field's binding. The beep goes through one replaceable process-wide
 * handler.
 */
#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"

#include "Platform/Bindings/Binding.h"

#include <QApplication>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <typeinfo>

namespace {

std::function<void()>& beepHandler() {
    static std::function<void()> handler;
    return handler;
}

// Exactly a number formatter: a subclass may format in ways the corrections do not know.
const NumberFormatter* numberFormatterOf(const NumberField* control) {
    // The raw pointer stays valid after the temporary shared pointer is gone, because the field
    // holds its own reference; replacing the field's formatter may end that.
    const Formatter* formatter = control ? control->formatter().get() : nullptr;
    if (!formatter || typeid(*formatter) != typeid(NumberFormatter))
        return nullptr;
    return static_cast<const NumberFormatter*>(formatter);
}

// The value written back for an excess: a percent field with maximum 400 and multiplier 100 gets
// 4. A zero multiplier is ignored to avoid dividing by it. Both callers check that a maximum
// exists first, so the 0 default does not reach a field.
double effectiveMaximum(const NumberFormatter& formatter) {
    double maximum = formatter.maximum.value_or(0.0);
    if (formatter.numberStyle == NumberFormatter::PercentStyle && formatter.multiplier &&
        *formatter.multiplier != 0.0)
        maximum /= *formatter.multiplier;
    return maximum;
}

Platform::Binding* valueBindingOf(NumberField* control) {
    // Looks at direct children, so a binding that belongs to a nested widget is not mistaken for
    // the field's own.
    return control->findChild<Platform::Binding*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void ControlFormatterErrorHandler::setBeepHandler(std::function<void()> handler) {
    // An empty function brings back the system beep.
    beepHandler() = std::move(handler);
}

void ControlFormatterErrorHandler::beep() {
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

std::optional<double> ControlFormatterErrorHandler::scanNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == QLatin1Char('+')))
        ++i;
    // A whole text in the user's number format counts as written, grouping included: the
    // fields show "1,024" themselves, and it means 1024, not the 1 before the separator.
    bool whole = false;
    if (const double value = QLocale().toDouble(text.mid(i).trimmed(), &whole);
        whole && std::isfinite(value))
        return value;
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    // One compiled pattern is kept per decimal separator, so a change of the default locale gets a
    // matching pattern instead of a stale one.
    static QHash<QString, QRegularExpression> patterns;
    auto it = patterns.find(point);
    if (it == patterns.end())
        it = patterns.insert(point, QRegularExpression(QStringLiteral("^[-+]?(\\d+(%1\\d*)?|%1\\d+)"
                                                                      "([eE][-+]?\\d+)?")
                                                           .arg(point)));
    // The pattern is anchored at the start but not at the end: with a point as separator, "12.5kg"
    // gives 12.5 and ".5" gives 0.5, while "kg12" gives none.
    const QRegularExpressionMatch match = it->match(text.mid(i));
    if (!match.hasMatch())
        return std::nullopt;
    QString number = match.captured(0);
    number.replace(QLocale().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = number.toDouble(&ok);
    // A number too large for a double, such as "1e999", counts as no number, so callers take their
    // fallback path.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool ControlFormatterErrorHandler::controlDidFailToFormatString(NumberField* control,
                                                                const QString& string,
                                                                const QString&,
                                                                const Platform::ObjectRef& owner) {
    const NumberFormatter* formatter = numberFormatterOf(control);
    if (!formatter)
        return false;
    if (const std::optional<double> scanned = scanNumber(string)) {
        // A limit the formatter does not have does not bound the value.
        double value = *scanned;
        if (formatter->minimum && value < *formatter->minimum) {
            beep();
            value = *formatter->minimum;
        } else if (formatter->maximum && value > *formatter->maximum) {
            beep();
            value = effectiveMaximum(*formatter);
        }
        // Rounding comes after the limits are applied. Halves go up: 2.5 becomes 3 and -2.5
        // becomes -2.
        if (!formatter->allowsFloats)
            value = std::floor(value + 0.5);
        control->setDoubleValue(value);
        return true;
    }
    beep();
    Platform::Binding* binding = valueBindingOf(control);
    // An owner passed by the caller takes precedence over the binding's object; the instance
    // overload passes null and so relies on the binding.
    Platform::ObjectRef object = owner;
    if (!object && binding)
        object = binding->object();
    QVariant current;
    if (binding && !binding->keyPath().isEmpty() && object)
        current = object->valueForKeyPath(binding->keyPath());
    // Without a binding, an object or a usable value, the field shows 0.
    if (current.isValid() && !current.isNull())
        control->setDoubleValue(current.toDouble());
    else
        control->setDoubleValue(0.0);
    return true;
}

bool ControlFormatterErrorHandler::controlTextShouldEndEditingStatic(NumberField* control) {
    const NumberFormatter* formatter = numberFormatterOf(control);
    if (!formatter)
        return true;
    if (const std::optional<double> scanned = scanNumber(control->text())) {
        std::optional<double> correction;
        if (formatter->minimum && *formatter->minimum > *scanned)
            correction = *formatter->minimum;
        if (formatter->maximum && *scanned > *formatter->maximum)
            correction = effectiveMaximum(*formatter);
        // Returning false keeps the field in editing with the corrected text; a later attempt
        // scans that text instead of the rejected one.
        if (correction) {
            beep();
            control->setDoubleValue(*correction);
            return false;
        }
        return true;
    }
    beep();
    control->setDoubleValue(formatter->minimum.value_or(0.0));
    return false;
}

bool ControlFormatterErrorHandler::controlTextViewDoCommand(NumberField* control,
                                                            NumberField::Command command) {
    if (command == NumberField::Command::Other)
        return false;
    const float step = command == NumberField::Command::MoveUp ? 1.0f : -1.0f;
    // The new value goes into the text first, since the binding update reads it back from the
    // field. The sum is made in float, and no limit is applied at this step.
    control->setDoubleValue(double(control->floatValue() + step));
    updateBindingValueForTextField(control);
    return false;
}

void ControlFormatterErrorHandler::updateBindingValueForTextField(NumberField* control) {
    Platform::Binding* binding = valueBindingOf(control);
    if (!binding || !binding->object())
        return;
    // The object receives the number as the field shows it, after the formatter's rounding.
    binding->object()->setValueForKeyPath(QVariant(control->floatValue()), binding->keyPath());
}
