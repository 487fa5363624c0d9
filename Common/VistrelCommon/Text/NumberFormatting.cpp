#include "Common/VistrelCommon/Text/NumberFormatting.h"

#include <QLocale>

std::optional<QString> NumberFormatting::stringFromNumber(qint64 number, int minimumDigits) {
    if (minimumDigits < 0 || minimumDigits > 64)
        return std::nullopt;
    const QLocale locale;
    // The magnitude as ASCII digits; the most negative value has no positive twin.
    QString digits = QString::number(number);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    if (digits.size() < minimumDigits)
        digits.prepend(QString(minimumDigits - digits.size(), QLatin1Char('0')));

    const bool grouping = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    const QString separator = locale.groupSeparator();
    const QString zero = locale.zeroDigit();
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (grouping && i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        const int value = digits.at(i).unicode() - '0';
        if (zero.size() == 1)
            result += QChar(zero.at(0).unicode() + value);
        else // a zero outside the basic plane: its surrogate pair counts on in the low half
            result += QString(zero).replace(1, 1, QChar(zero.at(1).unicode() + value));
    }
    if (negative)
        result.prepend(locale.negativeSign());
    return result;
}

QString NumberFormatting::twoDigitStringFromNumber(qint64 number) {
    return stringFromNumber(number, 2).value_or(QString());
}
