#include "QuorbitEditor/Document/DocumentRegistration.h"

#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Document/EffectRendererStandIn.h"
#include "QuorbitEditor/Document/ImageDocument.h"

void QuorbitDocument::registerAll() {
    QuorbitAnnotations::registerAll();
    EffectRendererStandIn::registerArchiveClass();
    ImageDocument::registerArchiveClass();
}
