#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Callouts: a text in a body with tails; the body and tail styles are archived apart
// (AnnotationsRegistration).
inline constexpr AnnotationKindRecord kCalloutKind{
    .kind = AnnotationKind::Callout,
    .archivedClassName = "CalloutGraphic",
    .drawerClassName = "CalloutGraphicDrawer",
    .toolType = ShapeGraphic::ToolCallout,
    .makers = {{{ShapeGraphic::ToolCallout, AnnotationKindMaking::at<CalloutGraphic>}}},
    .make = &AnnotationKindMaking::plain<CalloutGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<CalloutGraphicDrawer>,
    .registerArchiveClass = &CalloutGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
