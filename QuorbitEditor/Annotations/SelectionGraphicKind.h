#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

namespace SelectionGraphicKindMaking {

// A selection of the Magic Wand: its click point is where the wand's colour mask grows from.
inline std::shared_ptr<ShapeGraphic> wandSelectionAt(const QPointF& point) {
    auto selection = std::make_shared<SelectionGraphic>(point);
    selection->setSelectionShape(SelectionGraphic::MagicWandShape);
    selection->setCurrentPoint(point);
    return selection;
}

} // namespace SelectionGraphicKindMaking

// Pixel selections of the Selection tool and of the Magic Wand.
inline constexpr AnnotationKindRecord kSelectionKind{
    .kind = AnnotationKind::Selection,
    .archivedClassName = "SelectionGraphic",
    .drawerClassName = "SelectionGraphicDrawer",
    .toolType = ShapeGraphic::ToolSelection,
    .makers = {{{ShapeGraphic::ToolSelection, AnnotationKindMaking::at<SelectionGraphic>},
                {ShapeGraphic::ToolMagicWand, &SelectionGraphicKindMaking::wandSelectionAt}}},
    .make = &AnnotationKindMaking::plain<SelectionGraphic>,
    .makeDrawer = &AnnotationKindMaking::drawer<SelectionGraphicDrawer>,
    .registerArchiveClass = &SelectionGraphic::registerArchiveClass,
    .inThemeFiles = true,
};
