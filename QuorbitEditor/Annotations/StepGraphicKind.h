#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphicDrawer.h"

// Numbered step badges.
inline constexpr AnnotationKindRecord kStepKind{
    .kind = AnnotationKind::Step,
    .archivedClassName = "StepGraphic",
    .drawerClassName = "StepGraphicDrawer",
    .toolType = ShapeGraphic::ToolStep,
    .makers = {{{ShapeGraphic::ToolStep, AnnotationKindMaking::at<StepGraphic>}}},
    .make = &AnnotationKindMaking::plain<StepGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<StepGraphicDrawer>,
    .registerArchiveClass = &StepGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
