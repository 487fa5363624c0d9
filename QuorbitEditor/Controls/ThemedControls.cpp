/*
 * Gives controls the shared theme manager, a test for the dark theme that ignores case, and a
 * strict reader of major versions, by which "12.4.1" gives 12.
 */
#include "QuorbitEditor/Controls/ThemedControls.h"

#include <QRegularExpression>

KRKThemeManager& themeManager() {
    return KRKThemeManager::sharedInstance();
}

bool isDarkThemeKey(const QString& themeKey) {
    return themeKey.toLower() == QLatin1String("dark");
}

std::optional<qint64> majorVersionNumber(const QString& version) {
    const QString first = version.section(QLatin1Char('.'), 0, 0);
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(first).hasMatch())
        return std::nullopt;
    // The pattern admits any number of digits, so overflow shows only here.
    bool ok = false;
    const qint64 value = first.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
