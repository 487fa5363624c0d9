#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// Magnifiers.
inline constexpr AnnotationKindRecord kMagnifyKind{
    .kind = AnnotationKind::Magnify,
    .archivedClassName = "Vistrel.MagnifyGraphic",
    .drawerClassName = "Vistrel.MagnifyGraphicDrawer",
    .toolType = ShapeGraphic::ToolMagnify,
    .makers = {{{ShapeGraphic::ToolMagnify, AnnotationKindMaking::at<MagnifyGraphic>}}},
    .make = &AnnotationKindMaking::plain<MagnifyGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<MagnifyGraphicDrawer>,
    .registerArchiveClass = &MagnifyGraphic::registerArchiveClass,
    .themeable = true,
    .inThemeFiles = true,
};
