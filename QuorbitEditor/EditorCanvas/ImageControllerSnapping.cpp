// Which objects the canvas offers for snapping, its on/off switch and the guide lines after
// a keyboard nudge.
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/SmartMoveManager.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/CanvasGeometry/ObjectSnap.h"
#include "QuorbitEditor/CanvasGeometry/ResizableKnobControl.h"
#include "QuorbitEditor/EditorCanvas/CanvasViewProtocol.h"
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"
#include "QuorbitEditor/EditorCanvas/ToolControllerProtocol.h"

using Platform::ObjectRef;

QList<ObjectRef> ImageController::snappableObjectsMinus(const QList<ObjectRef>& excluded) const {
    QList<ObjectRef> out;
    for (const QList<ObjectRef>& list : {m_graphics->arrangedObjects(), m_selections})
        for (const auto& object : list)
            if (!excluded.contains(object) &&
                std::dynamic_pointer_cast<ResizableKnobControl>(object))
                out.append(object);
    // Detected objects are offered too, so a moved piece lines up with its neighbours.
    for (const auto& control : m_smartMoveManager->snappableObjects())
        out.append(control);
    // The canvas offers its edges and centre lines.
    out.append(ResizableKnobControl::controlWithBoundingBox(canvasRect()));
    return out;
}

void ImageController::showSnapLinesForObj(const ObjectRef& object) {
    if (!m_view)
        return;
    const auto control = std::dynamic_pointer_cast<ResizableKnobControl>(object);
    if (!control || !m_toolController->shouldSnapObjects()) {
        m_view->setXSnap(std::nullopt);
        m_view->setYSnap(std::nullopt);
        return;
    }
    QList<std::shared_ptr<ResizableKnobControl>> targets;
    for (const auto& candidate : snappableObjectsMinus({object}))
        targets.append(std::static_pointer_cast<ResizableKnobControl>(candidate));
    // Only a snap the object already sits on is shown; a nudge never moves to one.
    auto onSnap = [](const std::optional<ObjectSnap>& snap) {
        return snap && snap->snapDelta() > -0.5 && snap->snapDelta() <= 0.5;
    };
    const auto x = control->bestSnapWithObjects(targets, true, canvasSize());
    m_view->setXSnap(onSnap(x) ? x : std::nullopt);
    const auto y = control->bestSnapWithObjects(targets, false, canvasSize());
    m_view->setYSnap(onSnap(y) ? y : std::nullopt);
}

void ImageController::toggleCanvasSnapping() {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = ObjectSnap::canvasSnappingEnabledKey();
    const bool wasOn = defaults.boolForKey(key);
    defaults.setBool(!wasOn, key);
    DataCollector::sharedDataCollector().incrementKey(wasOn ? QStringLiteral("Snapping Turned Off")
                                                            : QStringLiteral("Snapping Turned On"),
                                                      QStringLiteral("Editor"));
}
