#pragma once

#include "QuorbitEditor/Tools/BaseTool.h"

// The Move tool: selects objects with a rubber band and moves them. A drag over empty canvas
// draws the band, which selects every object it touches, adding to the selection while Shift
// or Ctrl is held.
class VectorSelectionTool : public BaseTool {
public:
    VectorSelectionTool();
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

    // Smart Move is not offered yet: it stays off.
    bool smartMoveEnabled() const override { return m_smartMoveEnabled; }
    double euiTolerance() const { return m_euiTolerance; }

private:
    bool m_smartMoveEnabled = false;
    double m_euiTolerance = 0;
};
