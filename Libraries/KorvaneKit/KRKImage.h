#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Named images of the applications and the operations on them.
namespace KRKImage {

// The named image as the current theme shows it: "<name>-dark.png" or "<name>.png" among
// the bundle's resources, else the kit's own drawing for the names it knows ("settings.gear",
// the effects list's "editor-effectGear" and "editor-effectGear-dark",
// "editor-helpIcon", "editor-shadowControlCheck", the quick-style cell's
// "editor-quickStyleSelected56" and "editor-quickStyleCustom56", the library's filter marks
// "library-allFilesSort", "library-imageSort", "library-videoSort", "library-gifSort",
// "library-favoritesSort", "library-applications-light" and "tag-small-icon"); a null image for
// anything else.
QImage themedImageWithName(const QString& name);

// A copy whose opaque shape is filled with `color` (keeping the image's alpha).
QImage imageTintedWithColor(const QImage& image, const QColor& color);

} // namespace KRKImage
