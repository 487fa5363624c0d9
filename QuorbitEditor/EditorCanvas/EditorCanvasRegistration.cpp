/*
 * Registers the document library first, then the archive class and drawer factory of the simplify
 * graphic, and last the default that turns automatic canvas expansion on; it has to run before
 * code that relies on these registrations.
 */
#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"

#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphic.h"
#include "QuorbitEditor/EditorCanvas/Simplify/SimplifyGraphicDrawer.h"

namespace QuorbitEditorCanvas {

void registerAll() {
    QuorbitDocument::registerAll();
    SimplifyGraphic::registerArchiveClass();
    SimplifyGraphicDrawer::registerDrawerFactory();
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey), true}});
}

} // namespace QuorbitEditorCanvas
