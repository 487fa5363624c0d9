#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QVector>

// The pieces a page is read in, side by side on several engines. Tesseract's time grows
// faster than the size of what it lays out, and one engine reads one piece at a time, so a
// page goes faster as many small pieces; but a piece must hold whole lines, and columns
// must come out one after the other. A recursive X–Y cut on the binarised page: a region
// splits at its widest blank vertical gutter that spans its height and is at least twice the
// median line height wide (columns, left to right); otherwise it splits at blank rows into
// bands of at most `kBandRows` rows, and runs of bands that share a gutter are cut again as
// one region (so the columns under a heading stay columns). No cut crosses a row with ink;
// a region without a blank row stays whole up to `TileRows::kMaxTileHeight` rows. Pieces of
// fewer than two lines join the piece above or below in their column.
namespace PageRegions {

inline constexpr int kBandRows = 120;
// The background a piece is set in when it is read on its own.
inline constexpr int kBorder = 10;

struct Layout {
    QVector<QRect> regions; // reading order; inside the image, each around its ink
    QRgb background = qRgb(255, 255, 255);
    int medianLineHeight = 0;
};

Layout regions(const QImage& image);

// The piece in its own image with `kBorder` pixels of background on every side.
QImage clip(const QImage& image, const QRect& region, QRgb background);

} // namespace PageRegions
