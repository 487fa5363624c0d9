#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

// The corners a tilted picture (or its reflection) is drawn to: a rectangle of a reference
// picture projected through PerspectiveRect, y up, in the reference picture's coordinates.
namespace PerspectiveCorners {

// The projected corners of `rect` in the order bottom left, bottom right, top right, top left
// (the corners of `rect` they come from: (minX, minY), (maxX, minY), (maxX, maxY), (minX, maxY)).
std::array<QPointF, 4> perspectiveOnRect(const QRectF& rect, const QSizeF& reference,
                                         float xRotation, float yRotation, float amount);
// The mirrored projection turned upside down: the bottom corners come from the rectangle's top
// edge (maxY) and the top corners from its bottom edge (minY). Same order.
std::array<QPointF, 4> reflectedPerspectiveOnRect(const QRectF& rect, const QSizeF& reference,
                                                  float xRotation, float yRotation, float amount);

} // namespace PerspectiveCorners
