#pragma once

#include "Platform/Core/Object.h"

#include <QList>
#include <QRectF>

// Bounding boxes of canvas objects.
namespace GraphicsHelpers {

// The union of the rotated bounding boxes of the objects meeting `rect` (all of them when
// `rect` is the zero rectangle); the zero rectangle when none counts.
QRectF boundingBoxOfObjects(const QList<Platform::ObjectRef>& objects,
                            const QRectF& rect = QRectF());
// Whether the rotated bounding box meets the rectangle, or the rectangle holds one of its
// two corners (so lines without width or height are caught).
bool doesObjectIntersectBox(const Platform::ObjectRef& object, const QRectF& rect);

} // namespace GraphicsHelpers
