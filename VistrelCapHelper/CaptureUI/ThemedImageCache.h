#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

// The kit's named images (KRKImage::themedImageWithName) kept per theme for the capture tabs:
// the tabs are rebuilt at every opening of the pop-over, and looking each name up among the
// resource files again was a good part of that. The resources do not change while the helper
// runs; the drawn images follow the theme's text colours, which are part of the key. Main
// thread only.
namespace ThemedImageCache {

QImage image(const QString& name);
QIcon icon(const QString& name);

} // namespace ThemedImageCache
