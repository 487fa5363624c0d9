#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Blur and pixelate regions: their styles keep their own look whatever the theme's colours.
inline constexpr AnnotationKindRecord kFilterKind{
    .kind = AnnotationKind::Filter,
    .archivedClassName = "FilterGraphic",
    .drawerClassName = "FilterGraphicDrawer",
    .toolType = ShapeGraphic::ToolBlur,
    .makers = {{{ShapeGraphic::ToolBlur, AnnotationKindMaking::at<FilterGraphic>}}},
    .make = &AnnotationKindMaking::plain<FilterGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<FilterGraphicDrawer>,
    .registerArchiveClass = &FilterGraphic::registerArchiveClass,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
