#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// The Shape tool's rectangles, ellipses and polygons.
inline constexpr AnnotationKindRecord kRegularPolygonKind{
    .kind = AnnotationKind::RegularPolygon,
    .archivedClassName = "RegularPolygonGraphic",
    .drawerClassName = "RegularPolygonGraphicDrawer",
    .toolType = ShapeGraphic::ToolShape,
    .makers = {{{ShapeGraphic::ToolShape, AnnotationKindMaking::at<RegularPolygonGraphic>}}},
    .make = &AnnotationKindMaking::plain<RegularPolygonGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<RegularPolygonGraphicDrawer>,
    .registerArchiveClass = &RegularPolygonGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
