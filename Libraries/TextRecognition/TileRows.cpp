#include "Libraries/TextRecognition/TileRows.h"

#include <algorithm>
#include <climits>

namespace TileRows {

namespace {

// How far the row's brightest and darkest pixels lie apart: 0 for a row of one colour.
int rowSpread(const QImage& image, int y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int lowest = 255, highest = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int grey = qGray(row[x]);
        lowest = std::min(lowest, grey);
        highest = std::max(highest, grey);
    }
    return highest - lowest;
}

} // namespace

QVector<int> cuts(const QImage& source, int maxTileHeight, int searchRows) {
    QVector<int> result{0};
    if (source.isNull())
        return result;
    maxTileHeight = std::max(maxTileHeight, 1);
    searchRows = std::clamp(searchRows, 0, maxTileHeight - 1);
    const QImage image = source.format() == QImage::Format_RGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    int start = 0;
    while (image.height() - start > maxTileHeight) {
        const int limit = start + maxTileHeight;
        int best = limit, bestSpread = INT_MAX;
        for (int y = limit; y >= limit - searchRows; --y) {
            const int spread = rowSpread(image, y);
            if (spread < bestSpread) {
                best = y;
                bestSpread = spread;
                if (spread == 0)
                    break;
            }
        }
        result.append(best);
        start = best;
    }
    result.append(image.height());
    return result;
}

} // namespace TileRows
