/*
 * Registers the archive classes: first the shared knob and style classes, then those that the
 * records in kAnnotationKinds supply through a function pointer.
 */
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"

#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/CalloutBodyStyle.h"
#include "QuorbitEditor/Annotations/CalloutTailStyle.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"

void QuorbitAnnotations::registerAll() {
    // What the kinds' objects are made of and archive beside them.
    ResizableKnobControl::registerArchiveClass();
    CalloutBodyStyle::registerArchiveClasses();
    CalloutTailStyle::registerArchiveClasses();
    CutoutStyle::registerArchiveClass();
    TextGraphicBase::registerArchiveClass();
    // Kinds marked builtAbove must leave this pointer null, as a static_assert in
    // AnnotationKinds.h demands, so the null test skips them.
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        if (kind.registerArchiveClass)
            kind.registerArchiveClass();
}
