#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// The Simplify tool's objects: the class, its archive and its drawer are the canvas library's
// (QuorbitEditorCanvas::registerAll), and only its own tools make them.
inline constexpr AnnotationKindRecord kSimplifyKind{
    .kind = AnnotationKind::Simplify,
    .archivedClassName = "SimplifyGraphic",
    .drawerClassName = "Vistrel.SimplifyGraphicDrawer",
    .toolType = ShapeGraphic::ToolSimplify,
    .draggableToCanvas = true,
    .builtAbove = true,
};
