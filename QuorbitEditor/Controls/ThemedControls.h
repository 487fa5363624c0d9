#pragma once

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QString>

#include <optional>

// The application's theme manager.
KRKThemeManager& themeManager();

// Whether the theme with this key is the dark one: its lower case is exactly "dark".
bool isDarkThemeKey(const QString& themeKey);

// The major number of a version text: its first "."-separated component as a signed decimal
// integer (an optional sign, then digits only); none when that component is anything else
// or does not fit in 64 bits.
std::optional<qint64> majorVersionNumber(const QString& version);
