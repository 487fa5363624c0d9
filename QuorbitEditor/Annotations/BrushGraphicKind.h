#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Pen strokes.
inline constexpr AnnotationKindRecord kBrushKind{
    .kind = AnnotationKind::Brush,
    .archivedClassName = "BrushGraphic",
    .drawerClassName = "BrushGraphicDrawer",
    .toolType = ShapeGraphic::ToolPen,
    .makers = {{{ShapeGraphic::ToolPen, AnnotationKindMaking::at<BrushGraphic>}}},
    .make = &AnnotationKindMaking::plain<BrushGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<BrushGraphicDrawer>,
    .registerArchiveClass = &BrushGraphic::registerArchiveClass,
    .themeable = true,
    .inThemeFiles = true,
};
