#pragma once

#include <QtGlobal>

// The editor's light or dark interface theme, by its stored number.
class VistrelThemeManager {
public:
    static constexpr qint64 kLight = 0;
    static constexpr qint64 kDark = 1;

    // Applies the number stored under "editorThemeMode402".
    static void applyCurrentTheme();
    // Any number other than light or dark leaves the theme as it is.
    static void setThemeForIndex(qint64 index);
};
