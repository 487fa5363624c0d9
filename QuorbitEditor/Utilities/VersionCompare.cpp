/*
 * Orders dotted version texts by turning each component into an int and comparing pair by pair
 * until two differ. The named tests interpret the result of that one comparison, except the
 * major-version test, which parses the first components itself. No text is rejected, since a
 * component without digits still counts as a number.
 */
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QStringList>

#include <limits>

int VersionCompare::componentValue(const QString& component) {
    qsizetype i = 0;
    while (i < component.size() && component.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < component.size() &&
        (component.at(i) == QLatin1Char('+') || component.at(i) == QLatin1Char('-'))) {
        negative = component.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < component.size(); ++i) {
        const QChar c = component.at(i);
        // The first non-digit ends the number, so "8b3" is 8 and not 83.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        // Checked after each digit, so value cannot overflow its 64 bits however long the
        // component is. "2147483648" is held at 2147483647; with a minus sign it gives -2147483648
        // exactly.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

// The longer text sets the number of rounds. "1.2" against "1.2.1" ties on 1 and 2, then compares
// 0 with 1 and answers -1.
int VersionCompare::compareToVersion(const QString& receiver, const QString& version) {
    const QStringList mine = receiver.split(QLatin1Char('.'));
    const QStringList theirs = version.split(QLatin1Char('.'));
    const qsizetype count = std::max(mine.size(), theirs.size());
    for (qsizetype i = 0; i < count; ++i) {
        const int a = i < mine.size() ? componentValue(mine.at(i)) : 0;
        const int b = i < theirs.size() ? componentValue(theirs.at(i)) : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

bool VersionCompare::versionIsLessThan(const QString& receiver, const QString& version) {
    // This test and those below rely on compareToVersion answering exactly -1, 0 or 1, not just a
    // sign.
    return compareToVersion(receiver, version) == -1;
}

bool VersionCompare::versionIsLessThanOrEqualTo(const QString& receiver, const QString& version) {
    return compareToVersion(receiver, version) != 1;
}

bool VersionCompare::versionIsGreaterThan(const QString& receiver, const QString& version) {
    return compareToVersion(receiver, version) == 1;
}

bool VersionCompare::versionIsGreaterThanOrEqualTo(const QString& receiver,
                                                   const QString& version) {
    return compareToVersion(receiver, version) != -1;
}

bool VersionCompare::versionIsEqualTo(const QString& receiver, const QString& version) {
    return compareToVersion(receiver, version) == 0;
}

bool VersionCompare::majorVersionIsGreaterThan(const QString& receiver, const QString& version) {
    return componentValue(receiver.section(QLatin1Char('.'), 0, 0)) >
           componentValue(version.section(QLatin1Char('.'), 0, 0));
}
