#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicDrawer.h"

// Text objects.
inline constexpr AnnotationKindRecord kTextKind{
    .kind = AnnotationKind::Text,
    .archivedClassName = "TextGraphic",
    .drawerClassName = "TextGraphicDrawer",
    .toolType = ShapeGraphic::ToolText,
    .makers = {{{ShapeGraphic::ToolText, AnnotationKindMaking::at<TextGraphic>}}},
    .make = &AnnotationKindMaking::plain<TextGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<TextGraphicDrawer>,
    .registerArchiveClass = &TextGraphic::registerArchiveClass,
    .themeable = true,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
