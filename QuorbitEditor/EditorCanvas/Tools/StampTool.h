#pragma once

#include "QuorbitEditor/Annotations/AnnotationImage.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

#include <optional>

// The Stamp tool: a click places the style's stamp at its own size, centred on the click and
// unselected; it follows the pointer until the release. A stamp keeps its proportions when
// resized by a corner.
class StampTool : public StyleObjectTool {
public:
    static constexpr const char* kDefaultStampFile = "18_Accents.pdf";

    StampTool();
    // Registers (never writes) a stamp style without image and shadow.
    static void registerDefaultStyle();
    // The built-in stamp of the resources; none when the file is missing or unreadable.
    static std::optional<AnnotationImage> defaultStampImage();

    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    void startModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    bool resizeGraphicWhileCreating() const override { return false; }
    // The stamp gallery holds files, not quick styles.
    bool allowsQuickStyleReset() const override { return false; }
    void loadSettings() override;
};

// The Magnify tool: a magnifier dragged out; both extents must reach 10 points.
class MagnifyTool : public StyleObjectTool {
public:
    MagnifyTool();
    void setStoredObject(const std::shared_ptr<ShapeGraphic>& object) override;
    void setSetting(const QVariant& value, const QString& key) override;
    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    void endModifyingGraphic(const std::shared_ptr<ShapeGraphic>& object,
                             const CanvasInputEvent* event) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    QImage dynamicToolImageWithSize(const QSizeF& size) const override;

private:
    // The press and release of the drag that makes the magnifier: the magnifier keeps itself
    // round while it is dragged out, so its own points do not show how far the drag went.
    QPointF m_pressPoint;
    std::optional<QPointF> m_releasePoint;
};
