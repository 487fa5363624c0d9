#pragma once

#include "Platform/Graphics/BezierPath.h"

// Geometry the shape builders compose their outlines from.
namespace BezierPathGeometry {

// Appends `from` to `to` without its initial move: its elements continue from the current
// point of `to`.
void appendWithoutInitialMove(Platform::BezierPath& to, const Platform::BezierPath& from);
// Mirrored left-right about the vertical line through `about`.
Platform::BezierPath mirroredLeftRight(const Platform::BezierPath& path, const QPointF& about);
// Mirrored top-to-bottom about the centre of the path's own bounds.
Platform::BezierPath mirroredTopToBottom(const Platform::BezierPath& path);
// The first point; the origin for an empty path.
QPointF firstPoint(const Platform::BezierPath& path);
// Scaled uniformly about the centre of the path's own bounds.
Platform::BezierPath scaledAboutCentre(const Platform::BezierPath& path, qreal factor);

} // namespace BezierPathGeometry
