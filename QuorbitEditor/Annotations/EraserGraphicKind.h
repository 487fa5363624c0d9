#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/EraserGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Eraser strokes, drawn as the pen's are; only their gallery sample differs.
inline constexpr AnnotationKindRecord kEraserKind{
    .kind = AnnotationKind::Eraser,
    .archivedClassName = "EraserGraphic",
    .drawerClassName = "Vistrel.EraserGraphicDrawer",
    .toolType = ShapeGraphic::ToolEraser,
    .makers = {{{ShapeGraphic::ToolEraser, AnnotationKindMaking::at<EraserGraphic>}}},
    .make = &AnnotationKindMaking::plain<EraserGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<EraserGraphicDrawer>,
    .registerArchiveClass = &EraserGraphic::registerArchiveClass,
    .inThemeFiles = true,
};
