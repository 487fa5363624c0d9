#include "QuorbitEditor/Utilities/BezierPathBuilder.h"

#include "QuorbitEditor/Utilities/PathBuilderStandIn.h"

#include <QTransform>

Platform::BezierPath BezierPathBuilder::pathFromMask(const QImage& mask) {
    return PathBuilderStandIn(mask).path().transformed(QTransform::fromTranslate(0, 1));
}

Platform::BezierPath BezierPathBuilder::translatedPathToBounds(const Platform::BezierPath& path,
                                                               const QPointF& origin) {
    const QRectF bounds = path.bounds();
    return path.transformed(
        QTransform::fromTranslate(origin.x() - bounds.x(), origin.y() - bounds.y()));
}
