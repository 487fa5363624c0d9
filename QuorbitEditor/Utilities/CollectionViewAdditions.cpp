#include "QuorbitEditor/Utilities/CollectionViewAdditions.h"

std::optional<QRectF> CollectionViewAdditions::rightAlignEnclosingScrollViewUsingFrame(
    const QRectF& frame, int itemCount, std::optional<double> prototypeWidth) {
    if (itemCount < 1 || !prototypeWidth)
        return std::nullopt;
    const double width = itemCount * *prototypeWidth;
    return QRectF(frame.width() - width, frame.y(), width, frame.height());
}
