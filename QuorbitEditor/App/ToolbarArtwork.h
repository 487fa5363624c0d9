#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The toolbar's pictures: simple line art drawn in one colour on a transparent ground, so a
// tint (the theme's icon colour, the blue of a pressed button) recolours it whole. Themed
// images among the bundle's resources take precedence; a name without art gives a null image.
namespace ToolbarArtwork {
// An item picture ("editor-libraryIcon", "editor-toolbarSave", …) or a tool picture
// ("editor-arrowTool", …) at `size` pixels in `colour`.
QImage imageNamed(const QString& name, int size, const QColor& colour);
// The picture of a tool type (its tool picture's name).
QString toolImageName(qint64 toolType);
// The short name of a tool type, for tools the table does not hold yet.
QString toolShortName(qint64 toolType);
// The text colour of the light theme, which the customisation dialog and menus always use.
QColor lightThemeTextColor();
} // namespace ToolbarArtwork
