#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// The base object, archived as itself by older projects.
inline constexpr AnnotationKindRecord kShapeKind{
    .kind = AnnotationKind::Shape,
    .archivedClassName = "ShapeGraphic",
    .drawerClassName = "GraphicDrawerBase",
    .toolType = kNoToolType,
    .make = &AnnotationKindMaking::plain<ShapeGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<GraphicDrawerBase>,
    .registerArchiveClass = &ShapeGraphic::registerArchiveClass,
    .inThemeFiles = true,
};
