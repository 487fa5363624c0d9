#pragma once

#include <QTransform>

// Transform factories the drawers and the canvas share.
namespace AffineTransformAdditions {

// The identity, shifted by half a point when the width (in single precision) is not a
// multiple of 2, so odd-width lines fall on whole pixels; a NaN width is shifted too.
QTransform transformWithStrokeWidth(double width);
QTransform transformWithScale(double scale);

} // namespace AffineTransformAdditions
