#include "QuorbitEditor/Annotations/SelectionGraphicDrawer.h"

#include "QuorbitEditor/Annotations/SelectionGraphic.h"

QString SelectionGraphicDrawer::drawerClassName() const {
    return QStringLiteral("SelectionGraphicDrawer");
}

void SelectionGraphicDrawer::drawKnobsInRect(const QRectF& rect) {
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(graphic());
    if (selection && selection->shouldDrawKnobs())
        GraphicDrawerBase::drawKnobsInRect(rect);
}
