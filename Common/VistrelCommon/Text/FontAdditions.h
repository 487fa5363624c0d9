#pragma once

#include <QFont>
#include <QString>

class FontAdditions {
public:
    FontAdditions() = delete;

    // The font of that family and point size, or the system font of that size when the
    // family is not installed.
    static QFont fontWithName(const QString& name, double size);
};
