#pragma once

#include "QuorbitEditor/Tools/BaseSelectionTool.h"

// The Selection tool: draws pixel selections as rectangles, ellipses, freehand loops or
// polygons (one click per corner). Its shape, tolerance and fill type live in the defaults.
class ShapeSelectionTool : public BaseSelectionTool {
public:
    static constexpr const char* kSelectionShapeKey = "SelectionShapeKey";
    static constexpr const char* kSnapToleranceKey = "SnapToleranceKey";
    static constexpr const char* kAutoFillTypeKey = "SelectionAutoFillTypeKey";
    static constexpr const char* kSnappingEnabledKey = "SnappingEnabledKey";

    ShapeSelectionTool();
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
    void setVisibleTolerance(double tolerance) override { setSnapTolerance(tolerance); }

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
};
