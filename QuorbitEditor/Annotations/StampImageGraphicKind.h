#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"

// A stamp: an image object drawn by the image drawer.
inline constexpr AnnotationKindRecord kStampImageKind{
    .kind = AnnotationKind::StampImage,
    .archivedClassName = "StampImageGraphic",
    .drawerClassName = "ImageGraphicDrawer",
    .toolType = ShapeGraphic::ToolStamp,
    .makers = {{{ShapeGraphic::ToolStamp, AnnotationKindMaking::at<StampImageGraphic>}}},
    .make = &AnnotationKindMaking::plain<StampImageGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<ImageGraphicDrawer>,
    .registerArchiveClass = &StampImageGraphic::registerArchiveClass,
    .draggableToCanvas = true,
    .inThemeFiles = true,
};
