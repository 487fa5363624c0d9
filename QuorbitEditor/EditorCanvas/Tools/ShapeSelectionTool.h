#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"

#include <memory>

class ProgressWindow;

// The Selection tool: draws pixel selections as rectangles, ellipses, freehand loops or
// polygons (one click per corner). Its shape, tolerance and fill type live in the defaults.
class ShapeSelectionTool : public BaseSelectionTool {
public:
    static constexpr const char* kSelectionShapeKey = "SelectionShapeKey";
    static constexpr const char* kSnapToleranceKey = "SnapToleranceKey";
    static constexpr const char* kAutoFillTypeKey = "SelectionAutoFillTypeKey";
    static constexpr const char* kSnappingEnabledKey = "SnappingEnabledKey";

    ShapeSelectionTool();
    ~ShapeSelectionTool() override;
    QString className() const override { return QStringLiteral("ShapeSelectionTool"); }
    // The shape, tolerance and fill type defaults, registered once.
    static void registerDefaults();

    quint32 autoFillType() const override;
    void setAutoFillType(quint32 type) override;
    quint32 selectionShape() const;
    void setSelectionShape(quint32 shape);
    double snapTolerance() const { return m_snapTolerance; }
    void setSnapTolerance(double tolerance);
    double visibleTolerance() const override { return snapTolerance(); }
    // Stored at once; the panel applies it with `updateToleranceForCurrentSelection` when the
    // slider is let go or a key sets it.
    void setVisibleTolerance(double tolerance) override { setSnapTolerance(tolerance); }

    // Edge snapping. A refinement grows the drawn outline to the colour edges of the picture
    // around it: it runs as a job on the canvas's vision queue behind one determinate
    // progress sheet with Cancel shared by the requests made while it shows; the selection
    // is changed only on the main thread when the job's result arrives. Cancel removes the
    // selection being refined; the jobs behind it still run.
    //
    // With "SnappingEnabledKey" on, switches the selection's snapping on and refines it.
    // The canvas calls it too, when a polygon's last corner is set.
    void snapPathToGraphic(const Platform::ObjectRef& object) override;
    void generateSnapPathForGraphic(const std::shared_ptr<SelectionGraphic>& selection,
                                    const Platform::BezierPath& path);
    // A refinement that found nothing becomes a 2 × 2 square at the centre of the drawn
    // outline, and `lowTolerance` is set.
    static Platform::BezierPath checkForValidSelectionPath(const Platform::BezierPath& generated,
                                                           const Platform::BezierPath& original,
                                                           bool* lowTolerance);
    void recalculateGraphicProperties(SelectionGraphic& selection, const Platform::BezierPath& path,
                                      bool snap);
    // "SnappingEnabledKey" changed: every selection follows it, without undo entries.
    void toggleSnappingForCurrentSelection();
    void toggleSnapForGraphic(const std::shared_ptr<SelectionGraphic>& selection);
    void updateToleranceForCurrentSelection() override;
    void resetProgressBar();
    unsigned graphicsToSnap() const { return m_graphicsToSnap; }
    // The sheet of the refinements running now, or none.
    static std::shared_ptr<ProgressWindow> snappingProgressWindow();
    // The area a refinement works on: one point more than the outline, inside the canvas.
    static QRectF snapCropRect(const QRectF& bounds, const QSizeF& canvas);
    // The facade's tolerance for a snapping tolerance: 50 − t / 2, 0 going as 0.01.
    static double visionTolerance(double snapTolerance);

    QSet<QString> setOfToolCapabilityKeys() const override;
    QVariant settingForKey(const QString& key) const override;
    void setSetting(const QVariant& value, const QString& key) override;

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    // While a rectangle or ellipse is dragged out its outline follows the corners.
    bool modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                       ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                       const CanvasInputEvent& event) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    // A polygon is accepted whatever the base test says (the canvas finishes it later).
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    bool shouldDrawOnClick() const override;

    QString preferencesKey() const override { return QStringLiteral("SelectionToolSettingsKey"); }
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_SELECTION"); }
    QImage toolImageWithSize(const QSizeF& size) const override;
    QString tooltip() const override;
    CanvasCursor cursor() const override;
    CanvasCursor addToSelectionCursor() const override;
    // The cursor names of a shape: the plain one and the one shown while adding.
    static std::pair<QString, QString> cursorNamesForShape(quint32 shape);

protected:
    quint32 currentSelectionShape() const override { return selectionShape(); }

private:
    double m_snapTolerance = 80;
    unsigned m_graphicsToSnap = 1;
    Platform::ObserverToken m_snappingObserver;
    // Jobs ask through this whether the tool still exists when their result arrives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
