#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

// A picture placed on the canvas; made from outside content by
// GraphicFactory::imageGraphicForImage, never by a tool press.
inline constexpr AnnotationKindRecord kImageKind{
    .kind = AnnotationKind::Image,
    .archivedClassName = "ImageGraphic",
    .drawerClassName = "ImageGraphicDrawer",
    .toolType = kNoToolType,
    .make = &AnnotationKindMaking::plain<ImageGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<ImageGraphicDrawer>,
    .registerArchiveClass = &ImageGraphic::registerArchiveClass,
    .inThemeFiles = true,
};
