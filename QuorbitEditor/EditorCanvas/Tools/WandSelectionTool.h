#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseSelectionTool.h"

#include <optional>

class KRVVision;

// The Magic Wand tool: a click selects the region around the clicked point whose colour lies
// within the tolerance of the clicked colour, or with "WandGlobalColorKey" every such pixel of
// the canvas. The region is the vision facade's mask of the flattened canvas, traced into an
// outline; changing the tolerance or the colour mode recomputes the wand selections on the
// canvas from their clicked points, without undo entries. Main thread; on a large canvas the
// tool controller computes a click's region on the canvas's vision queue (`regionForRequest`).
class WandSelectionTool : public BaseSelectionTool {
public:
    static constexpr const char* kToleranceKey = "MagicWandToleranceKey";
    static constexpr const char* kGlobalColorKey = "WandGlobalColorKey";
    static constexpr const char* kAutoFillTypeKey = "WandAutoFillTypeKey";

    WandSelectionTool();
    ~WandSelectionTool() override;
    QString className() const override { return QStringLiteral("WandSelectionTool"); }
    static void registerDefaults();

    quint32 autoFillType() const override;
    void setAutoFillType(quint32 type) override;
    double wandTolerance() const { return m_wandTolerance; }
    void setWandTolerance(double tolerance);
    double visibleTolerance() const override { return wandTolerance(); }
    // Stored at once; the wand selections are recomputed by `updateToleranceForCurrentSelection`,
    // which the panel calls when the slider is released or a key sets the value.
    void setVisibleTolerance(double tolerance) override { setWandTolerance(tolerance); }

    // A click: none outside the canvas (its edges count as inside).
    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool resizeGraphicWhileCreating() const override { return false; }
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;

    // Computes a wand selection's region from its clicked point.
    void setupWandSelectionGraphic(SelectionGraphic& selection);
    // The region's outline (canvas points, y up) at a point measured from the canvas's top;
    // the whole canvas at tolerance 100, without asking the facade.
    Platform::BezierPath createMagicWandPathAtPoint(const QPointF& pointFromTop);

    // What a click's region is computed from, gathered on the main thread: the flat picture
    // (kept by the canvas while the document is unchanged), the clicked pixel, the scale, the
    // tolerance and the colour mode. A tolerance of 100 needs no picture.
    struct RegionRequest {
        std::optional<Platform::Image> flat;
        QPointF pixel;
        QSizeF canvasSize;
        double scale = 1;
        double tolerance = 20;
        bool global = false;
        bool wholeCanvas = false;
    };
    RegionRequest regionRequestAtPoint(const QPointF& pointFromTop);
    // The outline of a request: on the main thread or on the canvas's vision queue, since it
    // reads nothing but the request and the facade.
    static Platform::BezierPath regionForRequest(KRVVision* vision, const RegionRequest& request);
    // A selection takes an outline and its bounds.
    static void applyRegion(SelectionGraphic& selection, const Platform::BezierPath& outline);
    // From this many pixels of flat picture on, a click holds the main thread past 50 ms, and
    // its region is computed on the canvas's vision queue instead.
    static constexpr qint64 kPixelsOffMainThread = 2'000'000;
    // Whether a click now is computed off the main thread.
    bool computesRegionOffMainThread() const;
    // A click's selection without its region yet; none outside the canvas.
    std::shared_ptr<SelectionGraphic> createPendingSelectionAtPoint(const QPointF& point);
    // The tolerance the facade is given: 0 becomes 0.01.
    static double facadeTolerance(double tolerance) { return tolerance == 0 ? 0.01 : tolerance; }
    void toggleGlobalColorForCurrentSelection();
    void updateToleranceForCurrentSelection() override;

    QString preferencesKey() const override {
        return QStringLiteral("WandSelectionToolSettingsKey");
    }
    QString helpRedirectTarget() const override { return QStringLiteral("HELP_MAGIC_WAND"); }
    QImage toolImageWithSize(const QSizeF& size) const override;
    QString tooltip() const override;
    CanvasCursor cursor() const override;
    CanvasCursor addToSelectionCursor() const override;

protected:
    quint32 currentSelectionShape() const override { return 2; }

private:
    // Recomputes the wand selections of the canvas that pass `which`, registering nothing.
    void recomputeWandSelections(bool onlyUpdatable);

    double m_wandTolerance = 20;
    Platform::ObserverToken m_globalColorObserver;
};
