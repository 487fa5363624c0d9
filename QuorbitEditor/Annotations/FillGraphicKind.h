#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Flood fills.
inline constexpr AnnotationKindRecord kFillKind{
    .kind = AnnotationKind::Fill,
    .archivedClassName = "FillGraphic",
    .drawerClassName = "FillGraphicDrawer",
    .toolType = ShapeGraphic::ToolFill,
    .makers = {{{ShapeGraphic::ToolFill, AnnotationKindMaking::at<FillGraphic>}}},
    .make = &AnnotationKindMaking::plain<FillGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<FillGraphicDrawer>,
    .registerArchiveClass = &FillGraphic::registerArchiveClass,
    .themeable = true,
    .inThemeFiles = true,
};
