#pragma once

#include "Platform/Graphics/BezierPath.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"
#include "QuorbitEditor/Annotations/ReplaceTextProtocol.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/SmartMoveObjectHandler.h"

#include <functional>
#include <memory>
#include <optional>

class EUIObjectCanvas;
class SelectionGraphic;

// An object showing a bitmap or a PDF: pasted and dropped images, pixels lifted out of the
// canvas (possibly leaving a transparent hole, `transparentPath`), and through subclasses
// stamps and step badges. The first point is the top-left corner and the second the
// bottom-right (y up); points swapped in x or y draw the image mirrored. It carries the
// screen objects detection found in it, which move with it.
class ImageGraphic : public ShapeGraphic, public ReplaceTextProtocol {
public:
    ImageGraphic();
    // A zero-size object at the point, ready to be dragged out.
    explicit ImageGraphic(const QPointF& point);
    // Points from pointArrayFromCenterPoint, then the image, the rotation and stroke width 0.
    ImageGraphic(const std::optional<AnnotationImage>& image, const QPointF& center,
                 const QSizeF& size, float rotation);

    // Always an ImageGraphic, whatever class asks.
    static std::shared_ptr<ImageGraphic> graphicWithImage(const AnnotationImage& image,
                                                          const QPointF& center);
    static std::shared_ptr<ImageGraphic> graphicWithImage(const AnnotationImage& image,
                                                          const QPointF& center, const QSizeF& size,
                                                          float rotation);
    static std::shared_ptr<ImageGraphic> graphicWithPoint(const QPointF& point);
    // The image object that pixels lifted by a selection become (the tool then gives it the
    // pixels, a filled hole or a transparent path): the selection's box, tool type 0.
    static std::shared_ptr<ImageGraphic>
    graphicWithSelectionGraphic(const SelectionGraphic& selection);
    // What a selection kept among a document's flattened objects is read back as: its
    // content-aware fill as the image, or its outline as a transparent hole.
    static std::shared_ptr<ImageGraphic>
    graphicWithEncodedSelectionGraphic(const SelectionGraphic& selection);
    // (⌊c.x − w/2⌋, ⌊c.y + h/2⌋) and (⌊c.x + w/2⌋, ⌊c.y − h/2⌋) in single precision.
    static QList<QPointF> pointArrayFromCenterPoint(const QPointF& center, const QSizeF& size);

    QString className() const override;
    bool isKindOfClass(const QString& name) const override;
    const Platform::PropertyTable& propertyTable() const override;
    float getVersion() const override { return 1.2f; }

    const std::optional<AnnotationImage>& image() const { return m_image; }
    void setImage(const std::optional<AnnotationImage>& image) { m_image = image; }
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }
    const std::optional<Platform::BezierPath>& transparentPath() const { return m_transparentPath; }
    void setTransparentPath(const std::optional<Platform::BezierPath>& path) {
        m_transparentPath = path;
    }
    std::shared_ptr<SmartMoveObjectHandler> smartMoveHandler() const { return m_handler; }
    void setSmartMoveHandler(std::shared_ptr<SmartMoveObjectHandler> handler) {
        m_handler = std::move(handler);
    }

    // Both points at the rounded-down point.
    void setCenterPoint(const QPointF& point);
    // The image's size scaled to fit (bounds − inset) and centred in a rectangle of the
    // bounds' size starting at (0, 0).
    QRectF rectToFitInBounds(const QRectF& bounds, int inset) const;
    void updateRectToFitInBounds(const QRectF& bounds, int inset);
    bool isScaled() const;

    QSet<QString> setOfToolModifyableKeys() const override;
    QSet<QString> setOfIgnoredToolModifyableKeys() const override;
    QSet<QString> setOfFloatyPropertyKeys() const override { return {}; }

    void encodeWithCoder(Platform::KeyedArchiver& coder) const override;
    bool initWithCoder(Platform::KeyedUnarchiver& coder) override;
    static void registerArchiveClass();

    // Geometry.
    void scaleByXbyY(float x, float y) override;
    // Forgets the detected objects (undoably), then mirrors.
    QTransform applyTransformWithScale(const QPointF& scale) override;
    void canvasShiftedBy(const QPointF& delta) override;
    QRectF rotatedBoundingBox() const override;
    bool shouldConstrainAspectRatio(quint32 modifierFlags) const override;

    // Policies.
    bool isValid() const override { return m_image.has_value() || m_transparentPath.has_value(); }
    bool supportsSmartMove() const override { return true; }
    bool hasDoubleClickCursor() const override { return canReplaceEntireGraphic(); }
    // 18 while the Magic Wand tool is active, else 0; the stored tool type is not read.
    qint64 toolType() const override;

    // Smart Move.
    void graphicMovedBy(const QPointF& offset);
    // The canvas's temporary object for the detected object under the pointer; this object
    // itself when there is none.
    std::shared_ptr<ShapeGraphic> checkForAvailableEUIObjects(const QPointF& location,
                                                              EUIObjectCanvas& canvas);
    void clearEUIObjects();
    void undoEUIClearing(Platform::UndoManager& undoManager, const QList<EUIObjectRef>& oldObjects,
                         const QList<EUIObjectRef>& newObjects);
    // Replacing detected text by a text object.
    EUIObjectRef textEUIObjectForGraphic() const override;
    // The canvas removes the whole image; the undo flag is not needed for that.
    void removeReplacedGraphic(EUIObjectCanvas& canvas, bool shouldUndo) override;
    bool canReplaceEntireGraphic() const override;

    // What the editor supplies until its tool controller exists: the active tool's type
    // (none without an editor) and the undo manager of the current canvas.
    static void setCurrentToolTypeProvider(std::function<std::optional<qint64>()> provider);
    static void setUndoManagerProvider(std::function<Platform::UndoManager*()> provider);
    static std::optional<qint64> currentToolType();

protected:
    std::shared_ptr<ShapeGraphic> makeInstance() const override;
    void copyValuesInto(ShapeGraphic& copy) const override;

private:
    // Puts the list of detected objects back to `back`, recording `current` for the redo.
    std::unique_ptr<Platform::UndoStep> smartMoveObjectsStep(Platform::UndoManager& undoManager,
                                                             const QList<EUIObjectRef>& current,
                                                             const QList<EUIObjectRef>& back);

    std::optional<AnnotationImage> m_image;
    QString m_identifier;
    std::optional<Platform::BezierPath> m_transparentPath;
    std::shared_ptr<SmartMoveObjectHandler> m_handler;
};
