#pragma once

#include <QString>

#include <optional>

// Whole numbers as the current locale writes them (QLocale's default): its digits, its
// grouping separator and sign, padded with zeros to a minimum count of integer digits.
class NumberFormatting {
public:
    NumberFormatting() = delete;

    static std::optional<QString> stringFromNumber(qint64 number, int minimumDigits);
    // At least two digits: 7 gives "07", 123 gives "123".
    static QString twoDigitStringFromNumber(qint64 number);
};
