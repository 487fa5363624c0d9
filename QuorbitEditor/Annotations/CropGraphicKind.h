#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/CropGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

namespace CropGraphicKindMaking {

// A crop record at the point; it clears nothing until the canvas gives it the area to keep.
inline std::shared_ptr<ShapeGraphic> cropAt(const QPointF& point) {
    auto crop = std::make_shared<CropGraphic>();
    crop->setPoints({point, point});
    return crop;
}

} // namespace CropGraphicKindMaking

// The crop record: made by the Crop tool, its objects carry the Selection tool's type and have
// no styles; themes never hold one.
inline constexpr AnnotationKindRecord kCropKind{
    .kind = AnnotationKind::Crop,
    .archivedClassName = "CropGraphic",
    .drawerClassName = "CropGraphicDrawer",
    .makers = {{{ShapeGraphic::ToolCrop, &CropGraphicKindMaking::cropAt}}},
    .make = &AnnotationKindMaking::plain<CropGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<CropGraphicDrawer>,
    .registerArchiveClass = &CropGraphic::registerArchiveClass,
};
