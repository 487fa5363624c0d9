#include "QuorbitEditor/EditorCanvas/EditorCanvasRegistration.h"

#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

namespace QuorbitEditorCanvas {

void registerAll() {
    QuorbitDocument::registerAll();
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(ImageController::kAutomaticallyExpandCanvasKey), true}});
}

} // namespace QuorbitEditorCanvas
