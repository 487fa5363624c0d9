#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <memory>
#include <optional>

class DetectionProgressProtocol;
namespace Platform {
class DispatchQueue;
}

// The Move tool: selects objects with a rubber band and moves them. A drag over empty canvas
// draws the band, which selects every object it touches, adding to the selection while Shift
// or Ctrl is held.
//
// Smart Move: switched on, the tool has the canvas find the buttons, icons and text of the
// flat picture and inside every image object, one job at a time on the canvas's one serial
// vision queue (shared with edge snapping, so one facade never sees two jobs at once) behind the
// "Identifying Moveable Objects" sheet; the found objects then pulse in blue and can be picked up
// as pieces of their own. Changes of the tolerance wait 0.25 s for the next one. Main thread.
class VectorSelectionTool : public BaseTool {
public:
    VectorSelectionTool();
    ~VectorSelectionTool() override;
    QString className() const override { return QStringLiteral("VectorSelectionTool"); }

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    bool modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                       ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                       const CanvasInputEvent& event) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;

    CanvasCursor cursor() const override { return CanvasCursor::arrow(); }
    std::optional<CanvasCursor> instanceHoverCursor() const override;
    CanvasCursor addToSelectionCursor() const override;
    CanvasCursor doubleClickCursor() const override;
    QImage toolImageWithSize(const QSizeF& size) const override;
    QString tooltip() const override;
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_SMARTMOVE"); }
    bool hasProperties() const override { return false; }
    bool canBeFavorited() const override;
    QSet<QString> setOfToolCapabilityKeys() const override;
    QSet<QString> observableKeyPaths() const override { return setOfToolCapabilityKeys(); }
    void setSetting(const QVariant& value, const QString& key) override;
    QVariant settingForKey(const QString& key) const override;

    bool smartMoveEnabled() const override { return m_smartMoveEnabled; }
    void setSmartMoveEnabled(bool on);
    bool smartMoveToleranceHidden() const { return m_smartMoveToleranceHidden; }
    // Adjusted scale, 0 to 100; a change below 1 is ignored.
    double euiTolerance() const { return m_euiTolerance; }
    void setEuiTolerance(double tolerance);
    void resetEUITolerance();
    double calculatedDefaultEUITolerance();
    // Off: detection runs on the caller's thread, without a sheet and without the outline.
    bool shouldCalculateSmartMoveAsynchronously() const { return m_async; }
    void setShouldCalculateSmartMoveAsynchronously(bool on) { m_async = on; }
    void generateAndSetEUIObjects();
    void resetEUIObjectsProperty();
    void hideAnts() override;
    bool shouldDoSmartMove() const { return m_smartMoveEnabled; }
    void documentWasReverted() override { generateAndSetEUIObjects(); }
    void objectsHaveBeenFlattened() override { setSmartMoveEnabled(false); }
    void effectsPanelActivated() override { setSmartMoveEnabled(false); }
    // The sheet of the detection under way (none between detections).
    std::shared_ptr<DetectionProgressProtocol> currentProgress() const { return m_progress; }
    // How many detections have started; the timer's clock (the system's unless a test
    // gives one).
    int detectionsStarted() const { return m_detectionsStarted; }
    void setClock(Platform::Clock* clock) {
        m_toleranceTimer.cancel();
        m_clock = clock;
    }

private:
    void notifyChange(const char* key, const std::function<void()>& change);
    void showOutline();

    bool m_smartMoveEnabled = false;
    bool m_smartMoveToleranceHidden = false;
    bool m_async = true;
    double m_euiTolerance = 0;
    int m_detectionsStarted = 0;
    Platform::Clock* m_clock = nullptr;
    Platform::Timer m_toleranceTimer;
    std::optional<Platform::Image> m_preparedCanvasImage;
    std::shared_ptr<DetectionProgressProtocol> m_progress;
    // Each job's own token: a job whose detection was superseded or cancelled installs nothing.
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
    Platform::ObserverToken m_toolChangeObservation;
    Platform::ObserverToken m_documentChangeObservation;
};
