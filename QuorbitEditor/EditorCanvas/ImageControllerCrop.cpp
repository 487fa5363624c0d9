/*
 * Takes the editor into crop mode and out again. Entering creates the crop view controller and
 * starts listening for tool changes; leaving drops both and clears m_isCropping, which the cursor
 * code also reads. The mode ends either through cropFinished, which picks the next tool itself, or
 * through a tool change from elsewhere, which only tears the mode down.
 */
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/CropViewController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

namespace {

// These are compared with the stored previous tool and the notified tool type, so they have to
// agree with the numbers setToolType takes.
constexpr int kCropTool = 12;
constexpr int kCutOutTool = 15;
constexpr int kMoveTool = 6;

} // namespace

void ImageController::cropToolSelected() {
    // Entering again while cropping first drops the old controller and its observer.
    if (m_isCropping)
        resetCropController();
    removeCutoutMaskView();
    addToolChangedObserver();
    m_originalCropRect = canvasRect();
    Platform::UndoManager* undo = undoManager();
    const bool grouping = undo && undo->groupsByEvent();
    // Grouping by event is off only while the controller is built. The earlier value is put back
    // rather than true, so a manager that had it off keeps it off.
    if (undo)
        undo->setGroupsByEvent(false);
    m_cropViewController =
        CropViewController::controllerWithEditorImageView(m_view, canvasRect(), *this);
    if (undo)
        undo->setGroupsByEvent(grouping);
    m_isCropping = true;
    setCursor(currentCursor());
}

void ImageController::resetCropController() {
    removeToolChangedObserver();
    m_cropViewController.reset();
    m_isCropping = false;
}

void ImageController::cropFinished() {
    // The reset comes before setToolType so that the observer is gone and this switch does not
    // come back through toolTypeChanged. It also clears m_isCropping, without which currentCursor
    // would still answer for crop mode.
    resetCropController();
    const qint64 previous = Platform::UserDefaults::standardUserDefaults().integerForKey(
        QString::fromLatin1(ToolController::kPreviousUsedToolKey));
    // Never back to Crop itself: a previous tool of crop mode is the Move tool.
    m_toolController->setToolType(previous == kCropTool || previous == kCutOutTool ? kMoveTool
                                                                                   : int(previous));
    setCursor(currentCursor());
}

void ImageController::cancelCrop() {
    if (m_cropViewController)
        m_cropViewController->cancel();
}

void ImageController::clearCropMode() {
    if (!m_isCropping)
        return;
    // Cancel needs the live controller, which cropFinished destroys, so the two calls cannot be
    // swapped.
    cancelCrop();
    cropFinished();
}

// The callback holds the controller weakly, so the registration does not keep it alive, and a
// notification after its end does nothing.
void ImageController::addToolChangedObserver() {
    m_toolChangeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), nullptr,
        [weak = weakSelf()](const Platform::Notification& notification) {
            if (const auto controller = weak.lock())
                controller->toolTypeChanged(
                    notification.userInfo.value(QStringLiteral("NewToolType")).toLongLong());
        });
}

void ImageController::removeToolChangedObserver() {
    m_toolChangeObservation = {};
}

void ImageController::toolTypeChanged(qint64 newType) {
    // Switching between the crop and cut-out tools stays within the mode, so neither tears it
    // down.
    if (m_ignoreToolChanges || newType == kCropTool || newType == kCutOutTool)
        return;
    removeCutoutMaskView();
    resetCropController();
}
