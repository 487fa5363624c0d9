#pragma once

#include "Platform/Graphics/BezierPath.h"

#include <QRectF>

// The text-arrow bodies: a right-pointing arrow with a shaft thick enough to hold text.
namespace BezierPathVistrelCommon {

// With a round tail.
Platform::BezierPath bezierPathWithBasicTextArrow1InRect(const QRectF& rect);
// With a tail narrowed a little on each side and rounded corners.
Platform::BezierPath bezierPathWithBasicTextArrow2InRect(const QRectF& rect);

} // namespace BezierPathVistrelCommon
