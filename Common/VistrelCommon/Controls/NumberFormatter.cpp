/*
 * Checks a text against the number rules and limits, and formats values for display in the user's
 * locale.
 */
#include "Common/VistrelCommon/Controls/NumberFormatter.h"

#include <QLocale>

bool NumberFormatter::accepts(const QString& text) const {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return false;
    // The round trip through an integer drops the fraction: 3.5 comes back as 3 and is refused,
    // while "3.0" passes.
    if (!allowsFloats && value != double(qint64(value)))
        return false;
    if (minimum && value < *minimum)
        return false;
    if (maximum && value > *maximum)
        return false;
    return true;
}

QString NumberFormatter::stringForValue(double value) const {
    QLocale locale;
    if (!usesGroupingSeparator)
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // The cast truncates toward zero, so adding or subtracting a half rounds halves away from
    // zero: 2.5 gives 3 and -2.5 gives -3.
    if (!allowsFloats)
        return locale.toString(qint64(value >= 0 ? value + 0.5 : value - 0.5));
    QString text = locale.toString(value, 'f', 6);
    const QChar point = locale.decimalPoint().at(0);
    // Six decimals are written, then trimmed: 1.250000 becomes 1.25, and 3.000000 loses its zeros
    // and then the bare separator.
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}
