#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Image.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

class KRVVision;
class SelectionGraphic;

// The common part of the pixel-selection tools (Selection, Magic Wand): they make no annotation
// object but a `SelectionGraphic`, an outlined area of the flattened picture shown with
// marching ants, which the tool controller lifts into an image object when it is moved and
// whose hole it fills. The tools keep no style object; their settings are defaults keys of
// their own, read and written through the three capability keys below.
class BaseSelectionTool : public BaseTool {
public:
    // The fill-type setting's value transformer: 1 for every fill but content-aware.
    static constexpr const char* kIsSolidAutoFillTypeTransformer = "IsSolidAutoFillTypeTransformer";

    BaseSelectionTool(qint64 toolType, QString nonLocalizedName, QString shortName,
                      QString fullName);
    QString className() const override { return QStringLiteral("BaseSelectionTool"); }
    // Registers the fill-type transformer under its name, once.
    static void registerValueTransformers();

    // How the hole of a moved or deleted selection is filled (`SelectionGraphic::AutoFillType`).
    virtual quint32 autoFillType() const { return m_autoFillType; }
    virtual void setAutoFillType(quint32 type) { m_autoFillType = type; }
    // The tolerance the property panel shows and sets, 0 … 100.
    virtual double visibleTolerance() const { return m_visibleTolerance; }
    virtual void setVisibleTolerance(double tolerance) { m_visibleTolerance = tolerance; }
    // Recomputes the tool's selections on the canvas at the stored tolerance; the panel
    // calls it when the slider is let go or a key moves it, not on every step of a drag.
    virtual void updateToleranceForCurrentSelection() {}

    QSet<QString> setOfToolCapabilityKeys() const override;
    QSet<QString> observableKeyPaths() const override;
    // Only the tool's own capability keys are answered and written; others are ignored.
    QVariant settingForKey(const QString& key) const override;
    void setSetting(const QVariant& value, const QString& key) override;

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    // Accepts a just-drawn selection: clipped to the canvas, a rectangle or ellipse only when
    // it spans `pixelThreshold` in x or y, anything else when it is not a single point.
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;

    bool shouldClearSelectionsOnSwitch() const override { return false; }
    bool hasProperties() const override { return false; }
    bool isSelectionTool() const override { return true; }
    int pixelThreshold() const override { return 2; }

    // The hole of a selection filled from what surrounds it: the flattened canvas (or, for a
    // detected object on an image object, that image) filled inside the outline by the
    // canvas's vision facade, cut down to the outline and transparent outside it, at the
    // outline's size in points. Null when there is nothing to fill from. Main thread.
    Platform::Bitmap generateContentAwareFill(SelectionGraphic& selection);
    // A content-aware fill of the flattened canvas gathered on the main thread, to be made on
    // the canvas's vision queue: the pixels around the hole, the outline's mask over them, the
    // canvas points they cover, the outline.
    struct FillRequest {
        QImage source;
        QImage mask;
        QRectF area;
        double scale = 1;
        Platform::BezierPath outline;
    };
    // From this many pixels of canvas on a content-aware fill holds the main thread past 50 ms,
    // and the hole is filled on the canvas's vision queue: every selection but a detected
    // object's on an image object and one whose outline grows to the fill (snapping).
    static constexpr qint64 kPixelsOffMainThread = 2'000'000;
    bool fillsOffMainThread(const SelectionGraphic& selection) const;
    std::optional<FillRequest> contentAwareFillRequest(const SelectionGraphic& selection);
    // The request's fill cut down to the outline, transparent outside it, at the outline's size
    // in points; null when the facade gives none. Reads nothing but the request and the facade.
    static Platform::Bitmap contentAwareFillForRequest(KRVVision& vision,
                                                       const FillRequest& request);
    // An outline (canvas points, y up) filled white on black, even-odd, over a picture of
    // `size` points at `scale` with its origin at `origin`: what the vision facade takes as
    // a mask.
    static QImage selectionMask(const Platform::BezierPath& outline, const QRectF& area,
                                double scale);

    // The document's canvas (the zero rectangle without a document) and its pixels per point.
    QSizeF canvasSize() const;
    QRectF canvasRect() const;
    double documentScale() const;

protected:
    // The shape new selections get.
    virtual quint32 currentSelectionShape() const { return 0; }

private:
    quint32 m_autoFillType = 0;
    double m_visibleTolerance = 0;
};

// The fill-type transformer as a function: 0 for content-aware fill (1), 1 for any other value.
QVariant isSolidAutoFillType(const QVariant& value);
