/*
 * Builds a font from a family name and falls back to the system font when the family is missing.
 */
#include "Common/VistrelCommon/Text/FontAdditions.h"

#include <QFontDatabase>

QFont FontAdditions::fontWithName(const QString& name, double size) {
    QFont font = QFontDatabase::hasFamily(name)
                     ? QFont(name)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A size of zero or less leaves the font's default size.
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}
