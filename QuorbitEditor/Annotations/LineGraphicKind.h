#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Lines and arrows.
inline constexpr AnnotationKindRecord kLineKind{
    .kind = AnnotationKind::Line,
    .archivedClassName = "LineGraphic",
    .drawerClassName = "LineGraphicDrawer",
    .toolType = ShapeGraphic::ToolArrow,
    .makers = {{{ShapeGraphic::ToolArrow, AnnotationKindMaking::at<LineGraphic>}}},
    .make = &AnnotationKindMaking::plain<LineGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<LineGraphicDrawer>,
    .registerArchiveClass = &LineGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
