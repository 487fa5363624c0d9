#include "QuorbitEditor/Document/DocumentRegistration.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SaveDialogController.h"

void QuorbitDocument::registerAll() {
    QuorbitAnnotations::registerAll();
    CaptureArchive::registerAll();
    ImageDocument::registerArchiveClass();
    SaveDialogController::registerValueTransformers();
}
