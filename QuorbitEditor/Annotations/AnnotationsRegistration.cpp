#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"

#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/BrushGraphicDrawer.h"
#include "QuorbitEditor/Annotations/CalloutBodyStyle.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphicDrawer.h"
#include "QuorbitEditor/Annotations/CalloutTailStyle.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/EraserGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphicDrawer.h"
#include "QuorbitEditor/Annotations/FilterGraphic.h"
#include "QuorbitEditor/Annotations/FilterGraphicDrawer.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/ImageGraphicDrawer.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphicDrawer.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphicDrawer.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicDrawer.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphicDrawer.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/StampImageGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphicDrawer.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

void QuorbitAnnotations::registerAll() {
    ResizableKnobControl::registerArchiveClass();
    ShapeGraphic::registerArchiveClass();
    BrushGraphic::registerArchiveClass();
    CalloutBodyStyle::registerArchiveClasses();
    CalloutTailStyle::registerArchiveClasses();
    CalloutGraphic::registerArchiveClass();
    CropGraphic::registerArchiveClass();
    CutoutStyle::registerArchiveClass();
    EraserGraphic::registerArchiveClass();
    FillGraphic::registerArchiveClass();
    FilterGraphic::registerArchiveClass();
    HighlightGraphic::registerArchiveClass();
    ImageGraphic::registerArchiveClass();
    LineGraphic::registerArchiveClass();
    MagnifyGraphic::registerArchiveClass();
    RegularPolygonGraphic::registerArchiveClass();
    SelectionGraphic::registerArchiveClass();
    StampImageGraphic::registerArchiveClass();
    StepGraphic::registerArchiveClass();
    TextGraphicBase::registerArchiveClass();
    TextGraphic::registerArchiveClass();

    BrushGraphicDrawer::registerDrawerFactory();
    CalloutGraphicDrawer::registerDrawerFactory();
    FillGraphicDrawer::registerDrawerFactory();
    FilterGraphicDrawer::registerDrawerFactory();
    HighlightGraphicDrawer::registerDrawerFactory();
    ImageGraphicDrawer::registerDrawerFactory();
    LineGraphicDrawer::registerDrawerFactory();
    MagnifyGraphicDrawer::registerDrawerFactory();
    RegularPolygonGraphicDrawer::registerDrawerFactory();
    SelectionGraphicDrawer::registerDrawerFactory();
    StepGraphicDrawer::registerDrawerFactory();
}
