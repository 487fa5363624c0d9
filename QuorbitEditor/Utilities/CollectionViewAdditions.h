#pragma once

#include <QRectF>

#include <optional>

// Lays a row of gallery items against the right edge of the given frame.
class CollectionViewAdditions {
public:
    CollectionViewAdditions() = delete;

    // The enclosing scroll view's frame for `itemCount` items of the prototype's width: x =
    // frame width - n x item width, the frame's y and height, width n x item width (the
    // frame's x is not used). None, leaving the frame alone, without items or a prototype.
    static std::optional<QRectF>
    rightAlignEnclosingScrollViewUsingFrame(const QRectF& frame, int itemCount,
                                            std::optional<double> prototypeWidth);
};
