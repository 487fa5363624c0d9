#pragma once

#include <QImage>
#include <QVector>

// Very tall images (scrolling captures) are recognised in bands. A band ends on a row of
// one colour near its greatest height where there is one, so no line of text is cut.
// Tesseract's time per word grows with the height of what it lays out: a 1280 × 12000 page
// read whole took about 570 s, in 4000-row bands 95 s, in 1500-row bands on three engines
// 25–30 s. Pages up to the band height keep their layout whole, so columns read in order.
namespace TileRows {

inline constexpr int kMaxTileHeight = 1500;
// How far above a band's greatest height a blank row is looked for.
inline constexpr int kSearchRows = 300;

// The rows where bands begin, then the image's height: {0, height} for an image that is
// not taller than `maxTileHeight`.
QVector<int> cuts(const QImage& image, int maxTileHeight = kMaxTileHeight,
                  int searchRows = kSearchRows);

} // namespace TileRows
