#pragma once

#include <QImage>
#include <QRectF>

// The uniform border around the flattened image: rows and columns at the four edges whose
// pixels all equal that edge's corner pixel, exactly.
class Trim {
public:
    // `canvasInPixels` has its origin bottom-left (y up); `image` is the flattened canvas of
    // exactly that size with 8-bit samples. Answers the rectangle to keep in the same
    // coordinates, or the zero rectangle when nothing or everything would go, and also when
    // the picture is not of that size or layout.
    static QRectF trimCanvasRectInPixels(const QRectF& canvasInPixels, const QImage& image);
    static int numberOfPixelRowsToTrim(const QImage& image, bool fromTop);
    static int numberOfPixelColumnsToTrim(const QImage& image, bool fromLeft);
};
