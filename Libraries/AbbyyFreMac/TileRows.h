#pragma once

#include <QImage>
#include <QVector>

// Very tall images (scrolling captures) are recognised in bands. A band ends on a row of
// one colour near its greatest height where there is one, so no line of text is cut.
namespace TileRows {

inline constexpr int kMaxTileHeight = 4000;
// How far above a band's greatest height a blank row is looked for.
inline constexpr int kSearchRows = 600;

// The rows where bands begin, then the image's height: {0, height} for an image that is
// not taller than `maxTileHeight`.
QVector<int> cuts(const QImage& image, int maxTileHeight = kMaxTileHeight,
                  int searchRows = kSearchRows);

} // namespace TileRows
