#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Highlighter strokes.
inline constexpr AnnotationKindRecord kHighlightKind{
    .kind = AnnotationKind::Highlight,
    .archivedClassName = "HighlightGraphic",
    .drawerClassName = "HighlightGraphicDrawer",
    .toolType = ShapeGraphic::ToolHighlight,
    .makers = {{{ShapeGraphic::ToolHighlight, AnnotationKindMaking::at<HighlightGraphic>}}},
    .make = &AnnotationKindMaking::plain<HighlightGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<HighlightGraphicDrawer>,
    .registerArchiveClass = &HighlightGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
