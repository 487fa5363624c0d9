#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/SelectionGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphic.h"

// The pieces Smart Move lifts out of a picture, drawn as selections. It has no archive class of
// its own: a project's piece reads back as a placeholder.
inline constexpr AnnotationKindRecord kSmartMoveKind{
    .kind = AnnotationKind::SmartMove,
    .archivedClassName = "SmartMoveGraphic",
    .drawerClassName = "SelectionGraphicDrawer",
    .toolType = kNoToolType,
    .make = &AnnotationKindMaking::plain<SmartMoveGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<SelectionGraphicDrawer>,
};
